import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Accounts

// The settings screen's account page: the profile card, a load-failed notice with Retry, and
// sign-out and delete-account, in the settings pages' frame. Each showing refreshes the account
// once.
SettingsPageScaffold {
    id: root

    required property AccountModel account
    required property AuthModel auth
    property bool showsDeleteAccount: false
    readonly property bool actionsDisabled: account.isBusy || auth.isBusy

    page: "account"
    title: "desktop.account.title"
    description: "desktop.account.description"

    Component.onCompleted: account.startRefresh()

    IceCard {
        Layout.fillWidth: true
        Layout.bottomMargin: 18
        radius: IceRadius.settingsCard
        padding: 0
        contentItem: RowLayout {
            spacing: 12
            AccountAvatar {
                Layout.leftMargin: 22
                Layout.topMargin: 19
                Layout.bottomMargin: 19
                initial: root.auth.profileInitial
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "profileName"
                    visible: root.auth.profileDisplayName.length > 0
                    text: root.auth.profileDisplayName
                    textFormat: Text.PlainText
                    font: IceTextStyle.smallEmphasis
                    color: IceColor.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "profileEmail"
                    visible: root.auth.profileHasEmail
                    text: root.auth.profileEmail
                    textFormat: Text.PlainText
                    font: IceTextStyle.small
                    color: IceColor.muted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 12
                Layout.rightMargin: 22
            }
        }
    }
    IceNoticeCard {
        Layout.fillWidth: true
        Layout.bottomMargin: 18
        visible: root.account.refreshState === 3
        tone: "error"
        systemImage: "exclamationmark.circle"
        message: Texts.tr("desktop.account.loadFailed")
        AccessibilityID.id: "desktop.account.error"
        IceTextButton {
            text: Texts.tr("desktop.account.retry")
            role: "accent"
            AccessibilityID.id: "desktop.account.retry"
            onClicked: root.account.startRefresh()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 12
        IceOutlineButton {
            id: signOutButton
            Layout.fillWidth: false
            text: Texts.tr("desktop.account.signOut")
            enabled: !root.actionsDisabled
            AccessibilityID.id: "desktop.account.signOut"
            onClicked: root.auth.startSignOut()
        }
        Item { Layout.fillWidth: true }
        IceTextButton {
            id: deleteButton
            text: Texts.tr("desktop.account.delete")
            role: "danger"
            enabled: !root.actionsDisabled
            AccessibilityID.id: "desktop.account.delete"
            onClicked: root.showsDeleteAccount = true
        }
    }

    DeleteAccountView {
        id: sheet
        parent: T.Overlay.overlay
        account: root.account
        returnFocusTo: deleteButton
        visible: root.showsDeleteAccount
        onClosed: root.showsDeleteAccount = false
    }
}
