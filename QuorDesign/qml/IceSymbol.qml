import QtQuick
import QuorDesign

// One symbol glyph by name, drawn from the icon font at `size` pixels; decorative by default.
Text {
    id: root

    property string name
    property real size: 16

    text: IceSymbols.glyph(name)
    textFormat: Text.PlainText
    font.family: IceSymbols.family
    font.pixelSize: Math.max(1, Math.round(size))
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true
}
