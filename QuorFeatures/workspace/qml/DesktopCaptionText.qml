import QtQuick
import QuorDesign
import QuorFeatures.Workspace

// One caption in the user's transcript style. The text is shown as it came, laid out right to
// left when its language is written that way, in a font that has its script.
//
// Every transcript row builds two, so a caption is the Text itself: the direction is its
// alignment rather than layout mirroring, and the texts come as typed strings.
Text {
    id: root

    // The caption's language code; empty when unknown.
    property string language: ""
    property real size: 19
    // "system", "serif" or "mono"
    property string fontKey: "system"
    // "ink" (or "default"), "teal", "blue", "green", "purple"; any other draws like ink.
    property string colour: "ink"
    property bool emphasized: false

    readonly property bool isRightToLeft: WorkspaceViewRules.isRightToLeft(language)

    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    horizontalAlignment: isRightToLeft ? Text.AlignRight : Text.AlignLeft
    // A script the chosen design has no letters for (Indic, Thai, ...) is set in a family of
    // the system's for it, at the same size and weight.
    font: IceTextStyle.forText(IceTextStyle.sized(emphasized ? "bodyEmphasis" : "body", size,
                                                  fontKey === "serif" ? "serif"
                                                  : fontKey === "mono" || fontKey === "monospace"
                                                    ? "monospaced" : "default"),
                               text)
    color: !emphasized ? IceColor.muted
           : colour === "teal" ? IceColor.captionTeal
           : colour === "blue" ? IceColor.captionBlue
           : colour === "green" ? IceColor.captionGreen
           : colour === "purple" ? IceColor.captionPurple
           : IceColor.ink
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
