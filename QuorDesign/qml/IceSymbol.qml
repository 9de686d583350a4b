import QtQuick
import QuorDesign

// One symbol glyph by name, drawn from the icon font at `size` pixels; decorative by default.
Item {
    id: root

    property string name
    property real size: 16
    property color color: "black"

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        text: IceSymbols.glyph(root.name)
        textFormat: Text.PlainText
        font.family: IceSymbols.family
        font.pixelSize: Math.max(1, Math.round(root.size))
        color: root.color
    }
}
