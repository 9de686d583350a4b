import QtQuick
import QtQuick.Templates as T
import QuorDesign

// A symbol-only button; the drawn shape may be small but the hit square is at least 44 wide.
T.AbstractButton {
    id: control

    property string systemImage
    property string accessibilityLabel
    property real diameter: 32
    // "circle", or "rounded" with `cornerRadius`
    property string shape: "circle"
    property real cornerRadius: 8
    // "translucent", "surface", "accent", "tint" or "neutral"
    property string style: "surface"
    property bool isSelected: false
    // Dimmed while still taking clicks.
    property bool looksDisabled: false

    readonly property real hitSize: IceIconButtonRules.hitSize(diameter)
    readonly property color fillColor: isSelected ? IceColor.accent
        : style === "translucent" ? IceColor.withOpacity(IceColor.surface, 0.72)
        : style === "accent" ? IceColor.accent
        : style === "tint" ? IceColor.accentTint
        : style === "neutral" ? IceColor.syncOff
        : IceColor.surface
    readonly property color iconColor: isSelected ? IceColor.surface
        : style === "accent" ? IceColor.surface
        : style === "tint" ? IceColor.brandText
        : style === "neutral" ? IceColor.syncOffIcon
        : IceColor.accent
    readonly property color outlineColor: style === "tint" ? IceColor.micBorder
        : style === "neutral" ? IceColor.line2
        : IceColor.line
    readonly property bool hasOutline: !isSelected && style !== "accent"

    implicitWidth: hitSize
    implicitHeight: hitSize
    padding: 0
    focusPolicy: Qt.TabFocus
    opacity: enabled && !looksDisabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: accessibilityLabel
    Accessible.selected: isSelected
    IcePressable.returnKeys: true

    contentItem: Item {
        Rectangle {
            id: face
            objectName: "face"
            anchors.centerIn: parent
            width: control.diameter
            height: control.diameter
            radius: control.shape === "circle" ? width / 2 : control.cornerRadius
            color: control.fillColor
            border.width: control.hasOutline ? 1 : 0
            border.color: control.outlineColor
        }
        IceSymbol {
            objectName: "glyph"
            anchors.centerIn: face
            name: control.systemImage
            size: IceIconButtonRules.glyphSize(control.diameter)
            color: control.iconColor
        }
        IceFocusRing {
            target: face
            shown: control.visualFocus
            shapeRadius: face.radius
        }
    }

    background: Item {}
}
