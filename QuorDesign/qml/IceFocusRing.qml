import QtQuick
import QuorDesign

// The keyboard focus ring: an accent line around a control's shape with a small gap, shown only
// while the control has focus from the keyboard (`visualFocus`), never after a click.
Rectangle {
    id: ring

    // The item whose bounds the shape fills: the ring's parent or one of its siblings.
    property Item target: parent
    // The shape's corner radius; the ring's corners run parallel to it.
    property real shapeRadius: 0
    property bool shown: false
    // Extra room at the sides, for shapes whose content runs to their edges (list rows).
    property real sidePadding: 0

    readonly property real outset: IceMetrics.focusRingOffset + IceMetrics.focusRingWidth

    objectName: "focusRing"
    anchors.fill: target
    anchors.margins: -outset
    anchors.leftMargin: -outset - sidePadding
    anchors.rightMargin: -outset - sidePadding
    z: 10
    radius: shapeRadius + outset
    color: "transparent"
    border.color: IceColor.accent
    border.width: IceMetrics.focusRingWidth
    // Shown through opacity: a ring switched visible while its dialog was still hidden could
    // stay hidden once the dialog appeared.
    opacity: shown ? 1 : 0
    Accessible.ignored: true
}
