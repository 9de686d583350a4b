import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.App

// The chat list's last line: how many conversations there are and the delete-all button, under
// a hairline.
Item {
    id: root

    property int count: 0

    signal deleteAll()

    readonly property alias deleteAllButton: deleteAllButton
    readonly property string countText: Texts.plural("desktop.assistant.chatsCount %lld", count)

    implicitWidth: line.implicitWidth + 50
    implicitHeight: line.implicitHeight + 24

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 25
        anchors.rightMargin: 25
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 8

        Text {
            objectName: "chatsCount"
            text: root.countText
            textFormat: Text.PlainText
            font: IceTextStyle.dockMeta
            color: IceColor.muted
        }

        Item {
            Layout.fillWidth: true
        }

        T.AbstractButton {
            id: deleteAllButton
            implicitHeight: 26
            implicitWidth: label.implicitWidth + 16
            padding: 0
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: Texts.tr("desktop.assistant.deleteAll")
            AccessibilityID.id: AccessibilityIDs.desktop.assistantChatsDeleteAll
            IcePressable.returnKeys: true
            onClicked: root.deleteAll()
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Space) {
                    event.accepted = true
                    if (!event.isAutoRepeat)
                        deleteAllButton.clicked()
                }
            }
            Keys.onReleased: (event) => {
                if (event.key === Qt.Key_Space)
                    event.accepted = true
            }

            background: Item {
                IceFocusRing {
                    shown: deleteAllButton.visualFocus
                    shapeRadius: 6
                }
            }

            contentItem: Item {
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 4

                    IceSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "trash"
                        size: 12
                        color: IceColor.danger
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.tr("desktop.assistant.deleteAll")
                        textFormat: Text.PlainText
                        font: IceTextStyle.dockButton
                        color: IceColor.danger
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "footerHairline"
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: IceColor.line
        Accessible.ignored: true
    }
}
