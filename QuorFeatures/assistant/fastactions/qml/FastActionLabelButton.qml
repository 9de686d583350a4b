import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// A button of a text with a symbol before it, in the primary (filled) or the outlined look, at
// its ideal width. The fast-action page, editor and library use it.
T.Button {
    id: control

    property string symbol
    property bool primary: false

    Layout.fillWidth: false
    leftPadding: 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(primary ? 48 : 46, implicitContentHeight)
    opacity: !enabled ? 0.6 : (!primary && down) ? 0.75 : 1
    font: primary ? IceTextStyle.bodyEmphasis : IceTextStyle.smallEmphasis
    Accessible.role: Accessible.Button
    Accessible.name: text
    IcePressable.returnKeys: true

    contentItem: RowLayout {
        spacing: 7
        IceSymbol {
            objectName: "buttonSymbol"
            visible: control.symbol !== ""
            Layout.alignment: Qt.AlignVCenter
            name: control.symbol
            size: 15
            color: control.primary ? IceColor.surface : IceColor.ink
        }
        Text {
            objectName: "label"
            Layout.alignment: Qt.AlignVCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.primary ? IceColor.surface : IceColor.ink
        }
    }

    background: Rectangle {
        radius: IceRadius.primaryButton
        color: !control.primary ? IceColor.surface
             : control.down ? IceColor.accentPressed : IceColor.accent
        border.color: IceColor.line
        border.width: control.primary ? 0 : 1
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: IceRadius.primaryButton
    }
}
