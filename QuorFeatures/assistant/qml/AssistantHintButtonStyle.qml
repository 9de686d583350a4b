import QtQuick
import QtQuick.Templates as T
import QuorDesign

// The intro's hint buttons and the chat list's new-chat button: a full-width, bordered, rounded
// row that lightens while pressed and fades while disabled. The label is the content item, drawn
// at the leading edge. Space, Return and Enter press it from the keyboard.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(43, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 13
    rightPadding: 13
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.6

    Accessible.role: Accessible.Button
    Accessible.name: text

    IcePressable.returnKeys: true

    background: Rectangle {
        objectName: "hintBackground"
        radius: 13
        color: control.down ? IceColor.accentTint : IceColor.surface
        border.width: 1
        border.color: IceColor.line

        IceFocusRing {
            shown: control.visualFocus
            shapeRadius: 13
        }
    }
}
