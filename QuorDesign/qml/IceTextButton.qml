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
    // Heard as it reads; a caller that shows no text names it itself.
    Accessible.name: text
    // A link follows Return as well as Space.
    IcePressable.returnKeys: true

    contentItem: Text {
        id: label
        text: control.text
        textFormat: Text.PlainText
        // The surroundings' font where a parent sets one, Inter where none does.
        font: IceTextStyle.inheritedOr(control, control.font, IceTextStyle.body)
        color: control.role === "muted" ? IceColor.muted
             : control.role === "danger" ? IceColor.danger : IceColor.accent
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap

        // The drawn label with a little air: what the focus ring goes around.
        Item {
            id: labelBox
            anchors.centerIn: parent
            width: Math.min(parent.width, label.contentWidth) + 2 * IceSpacing.xs
            height: label.contentHeight + 2 * IceSpacing.xs
        }

        IceFocusRing {
            target: labelBox
            shown: control.visualFocus
            shapeRadius: 6
        }
    }

    background: Item {}
}
