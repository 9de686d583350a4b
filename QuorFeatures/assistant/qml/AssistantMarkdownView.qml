import QtQuick
import QuorDesign
import QuorFeatures.App

// One assistant answer: its blocks one under the other (paragraphs, bullet and numbered lists,
// code), and while it streams the caret after the end of the last block. Draws what it is
// given; it never parses. To accessibility it is one element labelled with the answer's text,
// its markup left out.
Column {
    id: root

    // The blocks as AssistantMarkdownText::viewBlocks gives them: {kind, items, code}.
    property var blocks: []
    // The answer as stored, markup included.
    property string text
    property bool showsCaret: false
    property bool reduceMotion: false

    readonly property int blockCount: blocks ? blocks.length : 0
    // Between the lines of a text; the rich text brings its own (AssistantMarkdownText).
    readonly property real lineSpacing: 5

    spacing: 12
    // The identifier alone: the label is the answer as it reads, also while it is still empty.
    objectName: AccessibilityIDs.desktop.assistantMessageAnswer
    Accessible.role: Accessible.Grouping
    Accessible.name: blocks ? blocks.map(block => block.plain ?? "").join("\n") : ""

    FontMetrics {
        id: bodyMetrics
        font: IceTextStyle.body
    }

    // Styled text beside an optional leading marker, and the caret after it when asked; the
    // marker sits on the text's first baseline. The text wraps in the full width whether the
    // caret shows or not, so an answer keeps its lines when it ends; the caret stands after the
    // last line's last character, or starts a line of its own when that line leaves no room.
    component StyledLine: Item {
        id: line

        property string richText
        property string marker
        property bool drawsCaret: false

        // Where the last line ends. Text.advance is not notified when only the last line grows,
        // so the text and the width are read here as well.
        readonly property real lastLineEnd: {
            body.text
            body.width
            body.lineCount
            return body.x + Math.max(0, body.advance.width)
        }
        readonly property bool caretOnNewLine: drawsCaret
                                               && lastLineEnd + 3 + caret.width > width
        readonly property real lineHeight: Math.ceil(bodyMetrics.height) + root.lineSpacing

        implicitHeight: Math.max(body.height + (caretOnNewLine ? lineHeight : 0),
                                 markerText.visible ? markerText.height : 0)

        Text {
            id: markerText
            objectName: "marker"
            visible: line.marker !== ""
            anchors.baseline: body.baseline
            text: line.marker
            textFormat: Text.PlainText
            font: IceTextStyle.body
            color: IceColor.muted
        }

        Text {
            id: body
            objectName: "styledText"
            x: markerText.visible ? markerText.width + 8 : 0
            width: Math.min(implicitWidth, Math.max(0, line.width - x))
            // The spacing goes between lines, not under the last one.
            height: Math.max(0, implicitHeight - root.lineSpacing)
            text: line.richText
            // Rich text only as AssistantMarkdownText writes it: every character of the answer
            // escaped, so no markup of its own comes through.
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            font: IceTextStyle.body
            color: IceColor.ink
        }

        AnswerCaret {
            id: caret
            visible: line.drawsCaret
            reduceMotion: root.reduceMotion
            x: line.caretOnNewLine ? body.x : line.lastLineEnd + 3
            // On the last baseline, or on the one a line further down.
            y: body.y + body.height - bodyMetrics.descent - height
               + (line.caretOnNewLine ? line.lineHeight : 0)
        }
    }

    AnswerCaret {
        visible: root.blockCount === 0 && root.showsCaret
        reduceMotion: root.reduceMotion
    }

    Repeater {
        model: root.blocks

        delegate: Item {
            id: block

            required property var modelData
            required property int index
            readonly property string kind: modelData.kind
            readonly property var items: modelData.items || []
            readonly property bool drawsCaret: root.showsCaret && index === root.blockCount - 1

            objectName: "block_" + kind
            width: root.width
            implicitHeight: view.height

            Loader {
                id: view
                width: parent.width
                sourceComponent: block.kind === "code" ? codeBlock : textBlock
            }

            Component {
                id: textBlock

                // The loader gives the column the block's full width: a list's indent is
                // padding inside it, so that its lines end at the paragraphs' margin.
                Column {
                    id: lines
                    readonly property bool isList: block.kind !== "paragraph"

                    leftPadding: isList ? 18 : 0
                    spacing: 4

                    Repeater {
                        model: block.items

                        StyledLine {
                            required property string modelData
                            required property int index

                            width: lines.width - lines.leftPadding
                            richText: modelData
                            marker: block.kind === "bulletList" ? "\u2022"
                                  : block.kind === "numberedList" ? (index + 1) + "." : ""
                            drawsCaret: block.drawsCaret && index === block.items.length - 1
                        }
                    }
                }
            }

            Component {
                id: codeBlock

                Item {
                    implicitHeight: box.height

                    Rectangle {
                        id: box
                        objectName: "codeBox"
                        width: parent.width - (block.drawsCaret ? codeCaret.width + 3 : 0)
                        height: code.height + 16
                        radius: 13
                        color: IceColor.field
                        border.width: 1
                        border.color: IceColor.line

                        Text {
                            id: code
                            objectName: "codeText"
                            x: 12
                            y: 8
                            width: box.width - 24
                            height: Math.max(0, implicitHeight - root.lineSpacing)
                            text: block.modelData.code
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            // Body's base size in the monospaced design.
                            font: IceTextStyle.sized("body", 14, "monospaced")
                            color: IceColor.ink
                            lineHeightMode: Text.FixedHeight
                            lineHeight: Math.ceil(codeMetrics.height) + root.lineSpacing
                        }

                        FontMetrics {
                            id: codeMetrics
                            font: code.font
                        }
                    }

                    AnswerCaret {
                        id: codeCaret
                        visible: block.drawsCaret
                        reduceMotion: root.reduceMotion
                        x: box.width + 3
                        y: box.height - height
                    }
                }
            }
        }
    }
}
