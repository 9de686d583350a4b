import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Accounts

// A compact account panel: the e-mail address, the signed-out or loading line, a scheduled
// deletion with its message, and cancel-deletion, sign-out and delete-account.
ColumnLayout {
    id: root

    required property AccountModel account
    required property AuthModel auth
    property bool showingDeleteAccount: false
    readonly property bool disabledActions: account.isBusy || auth.isBusy
    readonly property string dateText: AccountRules.formattedDate(account.pendingDeletionText,
                                                                  Texts.language)

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        visible: root.auth.userHasEmail
        Text { text: Texts.tr("account.email"); textFormat: Text.PlainText; color: IceColor.muted; font: IceTextStyle.body }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
        Text {
            text: root.auth.userEmail
            textFormat: Text.PlainText
            color: IceColor.ink
            font: IceTextStyle.body
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
        }
    }
    Text {
        objectName: "statusLine"
        visible: !root.auth.hasUser || (root.account.refreshState !== 2 && !root.account.hasPendingDeletion)
        text: !root.auth.hasUser ? Texts.tr("account.signedOut") : Texts.tr("account.loading")
        textFormat: Text.PlainText
        color: IceColor.muted
        font: IceTextStyle.body
    }
    Text {
        Layout.fillWidth: true
        visible: root.account.hasPendingDeletion
        text: root.dateText.length > 0 ? Texts.tr("account.pendingDeletion %@", [root.dateText])
                                       : Texts.tr("pendingDeletion.bodyNoDate")
        textFormat: Text.PlainText
        color: IceColor.ink
        font: IceTextStyle.body
        wrapMode: Text.Wrap
    }
    Text {
        Layout.fillWidth: true
        visible: root.account.hasPendingDeletion && root.account.deletionMessageText.length > 0
        text: root.account.deletionMessageText
        textFormat: Text.PlainText
        font: IceTextStyle.small
        color: root.account.deletionMessageIsInfo ? IceColor.secondaryOnWhite : IceColor.danger
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.topMargin: 4
        spacing: 12
        IceOutlineButton {
            Layout.fillWidth: false
            visible: root.account.hasPendingDeletion
            text: root.account.isBusy ? "" : Texts.tr("pendingDeletion.cancel")
            enabled: !root.disabledActions
            Accessible.name: Texts.tr("pendingDeletion.cancel")
            AccessibilityID.id: "mac.account.cancelDeletion"
            onClicked: root.account.startCancelDeletion()
            IceSpinner {
                anchors.centerIn: parent
                visible: root.account.isBusy
                Accessible.name: Texts.tr("signIn.busy")
            }
        }
        IceOutlineButton {
            Layout.fillWidth: false
            visible: root.auth.hasUser
            text: Texts.tr("account.signOut")
            enabled: !root.disabledActions
            onClicked: root.auth.startSignOut()
        }
        IceTextButton {
            id: deleteButton
            visible: root.auth.hasUser && !root.account.hasPendingDeletion
            text: Texts.tr("account.delete")
            role: "danger"
            enabled: !root.disabledActions
            onClicked: root.showingDeleteAccount = true
        }
    }

    DeleteAccountView {
        parent: T.Overlay.overlay
        account: root.account
        returnFocusTo: deleteButton
        visible: root.showingDeleteAccount
        onClosed: root.showingDeleteAccount = false
    }
}
