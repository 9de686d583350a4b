import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QuorDesign

// The dock's square icon button: pause, resume, stop, share, the subtitles and microphone
// toggles and the interpreter control. Only the icon is drawn; `name` stays its accessible name
// and, without `help`, its tooltip. A toggle reports on or off through `isOn`.
T.AbstractButton {
    id: control

    property string name
    property var help: null
    property string symbol
    // Drawn in place of the symbol when set (the interpreter control's own image).
    property Component image: null
    // "plain", "quiet", "soft", "danger", "live" or "active"
    property string role: "plain"
    property bool isNarrow: false
    // null for a plain action; true or false for a toggle.
    property var isOn: null

    readonly property real side: isNarrow ? 36 : 40
    readonly property bool hovering: hoverHandler.hovered && enabled
    readonly property color iconColor: role === "quiet" ? IceColor.muted
        : role === "danger" ? IceColor.danger
        : role === "live" || role === "active" ? IceColor.accent
        : IceColor.ink
    readonly property color roleFill: role === "soft" ? IceColor.surfaceSoft
        : role === "live" || role === "active" ? IceColor.accentTint
        : IceColor.surface
    readonly property color fillColor: hovering ? IceColor.accentTint : roleFill
    readonly property var borderColor: role === "soft" ? null
        : role === "danger" ? IceColor.errorBorder
        : role === "live" || role === "active" ? IceColor.badgeAppliedBorder
        : IceColor.line
    readonly property string tooltip: help !== null && help !== undefined ? help : name

    implicitWidth: side
    implicitHeight: side
    padding: 0
    focusPolicy: Qt.StrongFocus
    opacity: !enabled ? 0.6 : down ? 0.75 : 1
    IceAccessible.role: isOn === null ? Accessible.Button : Accessible.CheckBox
    Accessible.name: name
    Accessible.checkable: isOn !== null
    Accessible.checked: isOn === true
    Accessible.description: isOn === null ? "" : isOn ? Texts.tr("desktop.on") : Texts.tr("desktop.off")
    // A disabled button tells why only through `help`; under a sheet or drawer, whose layer
    // disables the dock, no tooltip stays drawn over it.
    ToolTip.visible: hoverHandler.hovered && tooltip.length > 0
                     && (enabled || (help !== null && help !== undefined))
    ToolTip.delay: 600
    ToolTip.text: tooltip

    IcePressable.returnKeys: true

    HoverHandler {
        id: hoverHandler
        cursorShape: Qt.PointingHandCursor
    }

    background: Item {
        // The live glow sits behind the face.
        IceShadowBox {
            anchors.fill: parent
            shadow: IceShadow.tabOrb
            cornerRadius: 12
            visible: control.role === "live"
        }
        Rectangle {
            objectName: "face"
            anchors.fill: parent
            radius: 12
            color: control.fillColor
            border.width: control.borderColor === null ? 0 : 1
            border.color: control.borderColor === null ? "transparent" : control.borderColor
        }
        IceFocusRing {
            shown: control.visualFocus
            shapeRadius: 12
        }
    }

    contentItem: Item {
        IceSymbol {
            objectName: "glyph"
            anchors.centerIn: parent
            visible: control.image === null
            name: control.symbol
            // The glyph's drawn extent, as a 17-point symbol draws it.
            size: 15
            color: control.iconColor
        }
        Loader {
            anchors.centerIn: parent
            width: 17
            height: 17
            active: control.image !== null
            sourceComponent: control.image
        }
    }
}
