import QtQuick
import QuorDesign
import QuorFeatures.Workspace

// One transcript row: speaker, language and time, the original and its translation, the
// discussing label while the assistant talks about this line, and, while hovered or focused,
// the row's actions. Space on a focused row asks the assistant about it. The list hands a row
// the keyboard (rows are not stops of the window's Tab order of their own): a row that can be
// asked about is one of its rows, and its action buttons are the row's actions.
//
// The list builds one for every row that scrolls into view, so a row keeps to few items and
// bindings: its texts come typed, straight from the list model's roles; the content is placed by
// hand rather than by positioners; and what shows rarely (the actions, the discussing label, the
// focus ring) is built only while it shows.
Item {
    id: root

    // The row's texts as the list model's roles give them; an empty string is an absent member.
    required property string rowID
    required property string speakerLabel
    required property string languageName
    required property string time
    required property string originalText
    required property string originalLanguage
    required property string translationText
    required property string translationLanguage
    // The user's transcript style: the translation's point size, the font ("system", "serif",
    // "mono") and the colour.
    property real textSize: 19
    property string fontKey: "system"
    property string colour: "ink"
    property var actions: []
    property bool isDiscussed: false
    property bool isBusy: false
    property string target: ""
    // Whether `ask` and `run` lead anywhere: the line still being spoken has neither.
    property bool canAsk: false
    property bool canRun: false

    signal ask()
    signal run(var action)
    // Where in the window the pointer is, each time it moves over the row.
    signal pointerMoved(point scenePosition)

    // Not behind a sheet or drawer, which disables the row with the rest of the workspace.
    readonly property bool isHovering: hover.hovered && enabled
    readonly property bool isFocused: activeFocus
    readonly property bool showsCluster: canAsk && canRun
    // The action cluster while it is built (hovered, focused, or a button of its own has the
    // keyboard), else null.
    readonly property Item cluster: extras.item ? extras.item.cluster : null

    implicitHeight: card.height + (isDiscussed ? 14 : 0)
    Accessible.role: Accessible.Grouping
    // Heard as it reads: speaker, language, then the line and its translation.
    Accessible.name: Texts.tr("desktop.row.label %@ %@ %@", [speakerLabel, languageName,
                              translationText.length > 0 ? originalText + " " + translationText
                                                         : originalText])
    AccessibilityID.id: "desktop.row"
    IceListKeyboard.role: canAsk ? IceListKeyboard.Row : IceListKeyboard.None
    IceListKeyboard.key: rowID

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && !root.isBusy && root.canAsk) {
            event.accepted = true
            root.ask()
        } else {
            event.accepted = false
        }
    }

    HoverHandler {
        id: hover
        enabled: root.enabled
        onPointChanged: if (hovered) root.pointerMoved(point.scenePosition)
    }

    Rectangle {
        id: card
        objectName: "rowCard"
        y: root.isDiscussed ? 7 : 0
        width: root.width
        // An inactive Loader keeps the size of what it last held.
        height: discussing.y + (root.isDiscussed ? discussing.height : 0) + ConversationRowMetrics.top
                + ConversationRowMetrics.bottom
        radius: root.isDiscussed ? 15 : 0
        color: root.isDiscussed ? IceColor.accentTint : IceColor.surface

        Item {
            id: content
            x: ConversationRowMetrics.leading
            y: ConversationRowMetrics.top
            width: card.width - ConversationRowMetrics.leading - ConversationRowMetrics.trailing

            // The header: the speaker's dot and name, the language, and the time at the end.
            Rectangle {
                visible: speaker.visible
                y: (speaker.height - 5) / 2
                width: 5
                height: 5
                radius: 2.5
                color: IceColor.accent
            }
            Text {
                id: speaker
                objectName: "rowSpeaker"
                x: 13
                visible: text !== ""
                text: root.speakerLabel
                textFormat: Text.PlainText
                font: IceTextStyle.rowMeta
                color: IceColor.accent
            }
            Text {
                objectName: "rowLanguage"
                x: speaker.visible ? speaker.x + speaker.implicitWidth + 8 : 0
                visible: text !== ""
                text: root.languageName
                textFormat: Text.PlainText
                font: ConversationRowMetrics.metaRegular(IceTextStyle.rowMeta)
                color: IceColor.secondaryOnWhite
            }
            Text {
                objectName: "rowTime"
                x: content.width - implicitWidth
                visible: text !== ""
                text: root.time
                textFormat: Text.PlainText
                font: ConversationRowMetrics.metaRegular(IceTextStyle.rowMeta)
                color: IceColor.secondaryOnWhite
            }

            DesktopCaptionText {
                id: original
                objectName: "rowOriginal"
                y: speaker.height + 12
                visible: root.originalText !== ""
                width: content.width - (root.canAsk && root.translationText === "" ? 18 : 0)
                text: root.originalText
                language: root.originalLanguage
                size: 0.75 * root.textSize
                fontKey: root.fontKey
                colour: root.colour
                emphasized: false
            }

            DesktopCaptionText {
                id: translation
                y: original.visible ? original.y + original.height + 7 : original.y
                visible: root.translationText !== ""
                width: content.width - (root.canAsk ? 18 : 0)
                text: root.translationText
                language: root.translationLanguage
                size: root.textSize
                fontKey: root.fontKey
                colour: root.colour
                emphasized: true
                AccessibilityID.id: "desktop.row.translation"
            }

            // Built only for the row the assistant talks about.
            Loader {
                id: discussing
                y: translation.visible ? translation.y + translation.height : translation.y
                active: root.isDiscussed
                sourceComponent: Item {
                    implicitWidth: discussingLabel.implicitWidth
                    implicitHeight: discussingLabel.implicitHeight + 9
                    Row {
                        id: discussingLabel
                        y: 9
                        spacing: 5
                        Accessible.role: Accessible.StaticText
                        Accessible.name: Texts.tr("desktop.row.discussing")
                        AccessibilityID.id: "desktop.row.discussing"
                        IceSymbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "sparkles"
                            size: 12
                            color: IceColor.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Texts.tr("desktop.row.discussing")
                            textFormat: Text.PlainText
                            font: IceTextStyle.dockMeta
                            color: IceColor.accent
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "rowDivider"
            visible: !root.isDiscussed
            y: card.height - 1
            width: card.width
            height: 1
            color: IceColor.line
        }

        // Built while the row is hovered or focused, and kept while a button of the cluster has
        // the keyboard (the Loader, a focus scope, has it then too), so tabbing from the row
        // through its buttons does not take them away: the focus ring and the action cluster.
        Loader {
            id: extras
            width: card.width
            height: card.height
            active: root.canAsk && (root.isHovering || root.activeFocus || extras.activeFocus)
            sourceComponent: Item {
                readonly property alias cluster: clusterLoader.item

                // Only the keyboard focuses a row.
                IceFocusRing {
                    objectName: "rowFocusRing"
                    shown: root.activeFocus
                    shapeRadius: card.radius
                    anchors.margins: 2
                }

                Loader {
                    id: clusterLoader
                    active: root.showsCluster
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.rightMargin: 10
                    anchors.bottomMargin: 11
                    sourceComponent: RowActionCluster {
                        actions: root.actions
                        isBusy: root.isBusy
                        isRevealed: root.isHovering || root.isFocused
                        target: root.target
                        interfaceLanguage: Texts.language
                        onAsk: root.ask()
                        onRun: (action) => root.run(action)
                    }
                }
            }
        }
    }
}
