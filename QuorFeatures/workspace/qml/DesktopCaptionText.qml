import QtQuick
import QuorDesign
import QuorFeatures.Workspace

// One caption in the user's transcript style. The text is shown as it came, laid out right to
// left when its language is written that way.
Item {
    id: root

    // {text, language}; language is a code or undefined.
    property var caption: ({ text: "" })
    property real size: 19
    // "system", "serif" or "mono"
    property string font: "system"
    // "ink" (or "default"), "teal", "blue", "green", "purple"; any other draws like ink.
    property string colour: "ink"
    property bool emphasized: false
    property string identifier: ""

    readonly property string language: caption && caption.language ? String(caption.language) : ""
    readonly property bool isRightToLeft: WorkspaceViewRules.isRightToLeft(language)
    readonly property alias textItem: label
    readonly property color textColor: {
        if (!emphasized)
            return IceColor.muted
        switch (colour) {
        case "teal": return IceColor.captionTeal
        case "blue": return IceColor.captionBlue
        case "green": return IceColor.captionGreen
        case "purple": return IceColor.captionPurple
        default: return IceColor.ink
        }
    }

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    LayoutMirroring.enabled: isRightToLeft
    LayoutMirroring.childrenInherit: true

    Text {
        id: label
        width: root.width
        text: root.caption ? String(root.caption.text) : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        font: IceTextStyle.sized(root.emphasized ? "bodyEmphasis" : "body", root.size,
                                 root.font === "serif" ? "serif"
                                 : root.font === "mono" || root.font === "monospace" ? "monospaced"
                                 : "default")
        color: root.textColor
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        AccessibilityID.id: root.identifier
    }
}
