import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Accounts

// The sheet that confirms an account deletion with a typed keyword. It closes itself when the
// account model reports a scheduled or due deletion made while it is open. A dialog so that a
// screen reader hears its title; the title is drawn in the content, so no header.
Dialog {
    id: root

    required property AccountModel account
    readonly property string keyword: Texts.tr("account.delete.keyword")
    readonly property bool canConfirm: AccountRules.deleteKeywordMatches(field.text, keyword,
                                                                         account.isBusy)
    readonly property alias field: field
    property Item returnFocusTo: null

    function confirm() {
        if (!AccountRules.deleteKeywordMatches(field.text, keyword, account.isBusy))
            return
        account.startRequestDeletion()
    }

    title: Texts.tr("account.delete.title")
    header: null
    footer: null
    modal: true
    focus: true
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(360, (parent ? parent.width : 360) - 40)
    padding: 24
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: IceColor.canvas; radius: 20 }
    onOpened: field.text = ""
    onClosed: if (returnFocusTo) returnFocusTo.forceActiveFocus()

    Connections {
        target: root.account
        function onPendingDeletionAtChanged() {
            if (root.opened && root.account.hasPendingDeletion)
                root.close()
        }
        function onDeletionDueChanged() {
            if (root.opened && root.account.deletionDue)
                root.close()
        }
    }

    // Opens on the keyword field; Tab stays among the sheet's controls.
    IceFocusTrap {
        scope: root.contentItem
        active: root.opened
    }

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            Layout.fillWidth: true
            text: Texts.tr("account.delete.title")
            textFormat: Text.PlainText
            font: IceTextStyle.screenTitle
            color: IceColor.ink
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "deleteAccountBody"
            Layout.fillWidth: true
            text: Texts.tr("account.delete.body")
            textFormat: Text.PlainText
            font: IceTextStyle.body
            color: IceColor.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "deleteAccountBilling"
            Layout.fillWidth: true
            text: Texts.tr("account.delete.billing")
            textFormat: Text.PlainText
            font: IceTextStyle.small
            color: IceColor.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        IceTextField {
            id: field
            Layout.fillWidth: true
            placeholder: Texts.tr("account.delete.hint %@", [root.keyword])
            kind: "keyword"
            fieldIdentifier: "deleteAccount.field"
            enabled: !root.account.isBusy
            Component.onCompleted: input.horizontalAlignment = TextInput.AlignHCenter
        }
        Text {
            Layout.fillWidth: true
            visible: root.account.deletionMessageText.length > 0
            text: root.account.deletionMessageText
            textFormat: Text.PlainText
            font: IceTextStyle.small
            color: root.account.deletionMessageIsInfo ? IceColor.secondaryOnWhite : IceColor.danger
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        GridLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            columns: cancelButton.implicitWidth + deleteButton.implicitWidth + 12 <= width ? 3 : 1
            rowSpacing: 12
            columnSpacing: 12
            IceSecondaryButton {
                id: cancelButton
                Layout.row: parent.columns === 3 ? 0 : 1
                Layout.alignment: Qt.AlignHCenter
                text: Texts.tr("account.delete.cancel")
                AccessibilityID.id: "deleteAccount.cancel"
                onClicked: root.close()
            }
            Item {
                visible: parent.columns === 3
                Layout.fillWidth: true
            }
            IcePrimaryButton {
                id: deleteButton
                Layout.row: 0
                Layout.column: parent.columns === 3 ? 2 : 0
                Layout.alignment: Qt.AlignHCenter
                text: Texts.tr("account.delete.confirm")
                isDestructive: true
                isLoading: root.account.isBusy
                enabled: root.canConfirm
                AccessibilityID.id: "deleteAccount.confirm"
                onClicked: root.confirm()
            }
        }
    }
}
