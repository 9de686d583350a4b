import QtQuick
import QuorDesign

// One symbol glyph by name; decorative by default. `size` is the glyph's drawn extent (the
// larger side of its outline), not its em box, and the outline is centred in the item.
Item {
    id: root

    property string name
    property real size: 16
    property color color: "black"

    readonly property rect inkBounds: IceSymbols.inkBounds(name)
    readonly property real fontPixelSize: {
        const extent = Math.max(inkBounds.width, inkBounds.height)
        return Math.max(1, Math.round(extent > 0 ? size / extent : size))
    }

    // Every size draws the glyph of one font size, scaled: a font size of each icon size's own
    // would cost each a font engine (a font match and a glyph cache) at its first use.
    readonly property int glyphPixelSize: 24

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Text {
        objectName: "symbolGlyph"
        transformOrigin: Item.TopLeft
        scale: root.fontPixelSize / root.glyphPixelSize
        x: root.width / 2 - (root.inkBounds.x + root.inkBounds.width / 2) * root.fontPixelSize
        y: root.height / 2 - baselineOffset * scale
           - (root.inkBounds.y + root.inkBounds.height / 2) * root.fontPixelSize
        text: IceSymbols.glyph(root.name)
        textFormat: Text.PlainText
        font.family: IceSymbols.family
        font.pixelSize: root.glyphPixelSize
        color: root.color
    }
}
