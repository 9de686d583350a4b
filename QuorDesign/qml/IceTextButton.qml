import QtQuick
import QtQuick.Templates as T
import QuorDesign

// A link-like button: coloured text in the surrounding font, clickable over its whole 44-high frame.
T.Button {
    id: control

    // "accent", "muted" or "danger"
    property string role: "accent"

    padding: 0
    implicitWidth: implicitContentWidth
    implicitHeight: Math.max(IceMetrics.minimumHitTarget, implicitContentHeight)
    opacity: !enabled ? 0.45 : down ? 0.6 : 1

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.role === "muted" ? IceColor.muted
             : control.role === "danger" ? IceColor.danger : IceColor.accent
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    background: Item {}
}
