import QtQuick
import QtQuick.Templates as T
import QuorDesign

// A labelled dock button (start, retry, new session, ...): filled when primary, outlined
// otherwise. No hover effect.
T.Button {
    id: control

    property string symbol
    property bool isPrimary: false
    property real horizontalSpace: 14

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: isPrimary ? 44 : 40
    leftPadding: isPrimary ? 20 : horizontalSpace
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.StrongFocus
    opacity: !enabled ? 0.6 : down ? 0.75 : 1
    font: isPrimary ? IceTextStyle.dockPrimary : IceTextStyle.dockButton
    Accessible.role: Accessible.Button
    Accessible.name: text

    IcePressable.returnKeys: true

    readonly property color labelColor: isPrimary ? IceColor.onAccent : IceColor.ink
    readonly property real shapeRadius: isPrimary ? 14 : 12

    contentItem: Row {
        spacing: 6
        IceSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: control.symbol
            size: 14
            color: control.labelColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.labelColor
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        objectName: "fill"
        radius: control.shapeRadius
        color: control.isPrimary ? (control.down ? IceColor.accentPressed : IceColor.accent)
                                 : IceColor.surface
        border.width: control.isPrimary ? 0 : 1
        border.color: IceColor.line

        IceFocusRing {
            shown: control.visualFocus
            shapeRadius: control.shapeRadius
        }
    }
}
