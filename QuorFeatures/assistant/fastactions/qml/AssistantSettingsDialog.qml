import QtQuick
import QtQuick.Window
import QuorDesign
import QuorFeatures.Assistant

// The chrome of the assistant page's dialogs: a scrim over the whole area it fills, which takes
// every click and does nothing with it, and a centred white card, at most 560 wide, as tall as
// its content but never more than the area less 40. The content closes the dialog; the chrome has
// no close control. While shown, Tab stays inside the card.
FocusScope {
    id: root

    // Builds the content; it is given the card's inner size (28 points of padding on every side).
    property Component content

    readonly property alias card: card
    readonly property alias contentItem: loader.item
    readonly property alias cappedLayout: capped

    Rectangle {
        objectName: "dialogBackdrop"
        anchors.fill: parent
        color: IceColor.scrim
        Accessible.ignored: true

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Item {
        id: card
        objectName: "dialogCard"
        anchors.centerIn: parent
        width: AssistantDialogFrame.cardWidth(root.width)
        height: capped.height

        IceShadowBox {
            anchors.fill: parent
            shadow: IceShadow.dialog
            cornerRadius: 24
        }
        Rectangle {
            objectName: "dialogFill"
            anchors.fill: parent
            radius: 24
            color: IceColor.surface
            border.color: IceColor.line
            border.width: 1
        }
        // Clicks on the card stay on the card.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }

        HeightCappedLayout {
            id: capped
            width: card.width
            maxHeight: AssistantDialogFrame.maxHeight(root.height)

            Item {
                objectName: "dialogPadding"
                implicitWidth: loader.item ? loader.item.implicitWidth + 56 : 56
                implicitHeight: loader.item ? loader.item.implicitHeight + 56 : 56

                Loader {
                    id: loader
                    x: 28
                    y: 28
                    width: Math.max(0, parent.width - 56)
                    height: Math.max(0, parent.height - 56)
                    focus: true
                    sourceComponent: root.content
                }
            }
        }
    }

    IceFocusTrap {
        scope: card
        active: root.visible
    }
}
