import QtQuick
import QuorDesign
import QuorFeatures.App

// A quoted transcript line: its time label above the line as spoken, behind a thin bar at the
// leading edge; with a close button when the quote can be dropped.
Item {
    id: root

    // AssistantConversationMessages.quoteLabel of the quote's time.
    property string label
    // Verbatim: never localised, never parsed.
    property string original
    property bool closable: false

    readonly property alias closeButton: closeButton

    signal close()

    implicitWidth: 240
    implicitHeight: block.implicitHeight + 20

    Rectangle {
        objectName: "quoteBar"
        x: 0
        width: 2
        height: block.implicitHeight
        color: IceColor.badgeAppliedBorder
        Accessible.ignored: true
    }

    Column {
        id: block
        x: 12
        width: parent.width - 12
        spacing: 0

        Item {
            width: parent.width
            implicitHeight: Math.max(labelText.implicitHeight,
                                     closeButton.visible ? closeButton.height : 0) + 5

            Text {
                id: labelText
                objectName: AccessibilityIDs.desktop.assistantQuote
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -2.5
                width: Math.min(implicitWidth, parent.width - (closeButton.visible ? 30 : 0))
                text: root.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: IceTextStyle.dockMeta
                color: IceColor.secondaryOnWhite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            AssistantPlainButton {
                id: closeButton
                visible: root.closable
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -2.5
                width: 22
                height: 22
                Accessible.name: Texts.tr("desktop.assistant.quoteClose")
                AccessibilityID.id: AccessibilityIDs.desktop.assistantQuoteClose
                onClicked: root.close()

                contentItem: Item {
                    IceSymbol {
                        anchors.centerIn: parent
                        name: "xmark"
                        size: 10
                        color: IceColor.muted
                    }
                }
            }
        }

        Text {
            objectName: "quoteOriginal"
            width: parent.width
            text: root.original
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: IceTextStyle.sized("dockMeta", 10)
            color: IceColor.muted
        }
    }
}
