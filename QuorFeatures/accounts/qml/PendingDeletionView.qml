import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Accounts

// Shown instead of everything else while the signed-in account is scheduled for deletion: when,
// a failed cancellation's message, and the two ways out.
Rectangle {
    id: root

    required property AccountModel account
    required property AuthModel auth
    readonly property string dateText: AccountRules.formattedDate(account.pendingDeletionText,
                                                                  Texts.language)
    readonly property string bodyText: dateText.length > 0
                                       ? Texts.tr("pendingDeletion.body %@", [dateText])
                                       : Texts.tr("pendingDeletion.bodyNoDate")

    color: IceColor.canvas
    AccessibilityID.id: "pendingDeletion.screen"

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        Item {
            width: parent.width
            implicitHeight: Math.max(root.height, column.implicitHeight + 80)

            ColumnLayout {
                id: column
                anchors.centerIn: parent
                width: Math.min(420, parent.width) - 80
                spacing: 16

                IceSymbol {
                    Layout.alignment: Qt.AlignHCenter
                    name: "hourglass"
                    size: IceTextStyle.largeSymbol.pixelSize
                    color: IceColor.accent
                }
                Text {
                    Layout.fillWidth: true
                    text: Texts.tr("pendingDeletion.title")
                    textFormat: Text.PlainText
                    font: IceTextStyle.sheetTitle
                    color: IceColor.ink
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "pendingDeletionBody"
                    Layout.fillWidth: true
                    text: root.bodyText
                    textFormat: Text.PlainText
                    font: IceTextStyle.body
                    color: IceColor.muted
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Loader {
                    Layout.fillWidth: true
                    active: root.account.deletionMessageText.length > 0
                    visible: active
                    sourceComponent: Text {
                        text: root.account.deletionMessageText
                        textFormat: Text.PlainText
                        font: IceTextStyle.small
                        color: root.account.deletionMessageIsInfo ? IceColor.secondaryOnWhite
                                                                  : IceColor.danger
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        AccessibilityID.id: "pendingDeletion.error"
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 8
                    IcePrimaryButton {
                        Layout.fillWidth: true
                        text: Texts.tr("pendingDeletion.cancel")
                        isLoading: root.account.isBusy
                        AccessibilityID.id: "pendingDeletion.cancel"
                        onClicked: root.account.startCancelDeletion()
                    }
                    IceOutlineButton {
                        Layout.fillWidth: true
                        text: Texts.tr("account.signOut")
                        enabled: !root.account.isBusy
                        AccessibilityID.id: "pendingDeletion.signOut"
                        onClicked: root.auth.startSignOut()
                    }
                }
            }
        }
    }
}
