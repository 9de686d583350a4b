import QtQuick
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Assistant

// The open conversation: a fixed header, every message in stored order (a question as a
// bordered card after the line it quoted, an answer as its markdown with a footer of status,
// copy and retry), the transcript line the next question will be about, and the bottom anchor
// the panel scrolls to. It writes nothing but the panel's focus, its own copy state and the
// pasteboard.
Column {
    id: root

    // Its `chat`, `focus` ({segmentID, time, original} or none), `markdown(for)`, `startRetry()`
    // and `clearFocus()`.
    required property AssistantPanelModel panel
    property bool reduceMotion: false
    // The open conversation's rows; follows the panel's chat model unless given.
    property AssistantConversationMessages messages: AssistantConversationMessages {
        chat: root.panel ? root.panel.chat : null
        localizer: Texts.localizer
    }

    // The answer whose "copied" label shows, and the count of copies that restarts its timer.
    property string copiedMessageID: ""
    property int copyToken: 0
    // How long the "copied" label stays after the latest copy.
    readonly property int copiedDuration: 2000
    readonly property alias copiedReset: copiedReset
    readonly property alias bottomAnchor: bottomAnchor

    // The focus unless the latest question already asks about its line.
    readonly property var pendingFocus: {
        const focus = panel ? panel.focus : null
        if (!focus)
            return null
        // Re-read when the messages or the open conversation change.
        void (messages.count + messages.conversationID)
        return messages.latestQuestionQuotes(focus.segmentID) ? null : focus
    }

    function blocksFor(messageId, text) {
        return panel ? panel.markdown({ id: messageId, text: text }) : []
    }

    function copy(messageId) {
        messages.copyToPasteboard(messageId)
        copiedMessageID = messageId
        ++copyToken
    }

    function retry() {
        if (panel)
            panel.startRetry()
    }

    function clearFocus() {
        if (panel)
            panel.clearFocus()
    }

    width: parent ? parent.width : implicitWidth
    spacing: 0

    onCopyTokenChanged: {
        copiedReset.stop()
        if (copiedMessageID !== "")
            copiedReset.start()
    }

    Timer {
        id: copiedReset
        interval: root.copiedDuration
        onTriggered: root.copiedMessageID = ""
    }

    Text {
        objectName: "conversationKicker"
        width: root.width
        bottomPadding: 10
        text: Texts.tr("desktop.assistant.conversationKicker")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: IceTextStyle.dockMeta
        color: IceColor.muted
    }

    Column {
        objectName: "conversationHeadline"
        width: root.width
        bottomPadding: 26

        Text {
            width: parent.width
            text: Texts.tr("desktop.assistant.conversationLine1")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: IceTextStyle.sized("assistantHeadline", 32)
            color: IceColor.ink
        }

        Text {
            width: parent.width
            text: Texts.tr("desktop.assistant.conversationLine2")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: IceTextStyle.sized("assistantHeadline", 32)
            color: IceColor.brandText
        }
    }

    Repeater {
        id: rows
        objectName: "messageRows"
        model: root.messages

        delegate: Loader {
            id: row

            required property string messageId
            required property string role
            required property string text
            required property string status
            required property bool hasQuote
            required property string quoteOriginal
            required property string quoteLabel
            required property bool isStreaming
            required property bool canRetry
            required property string statusKey

            objectName: "messageRow"
            width: root.width
            sourceComponent: role === "user" ? userRow : answerRow
            // An empty, finished answer takes no room at all.
            visible: role === "user" || text !== "" || isStreaming || statusKey !== ""
        }
    }

    AssistantQuoteBlock {
        objectName: "pendingFocus"
        visible: root.pendingFocus !== null
        width: root.width
        label: root.pendingFocus ? root.messages.quoteLabel(root.pendingFocus.time) : ""
        original: root.pendingFocus ? String(root.pendingFocus.original) : ""
        closable: true
        onClose: root.clearFocus()
    }

    Item {
        id: bottomAnchor
        objectName: "desktop.assistant.bottom"
        width: root.width
        height: 1
        Accessible.ignored: true
    }

    Component {
        id: userRow

        Column {
            readonly property var row: parent
            width: row.width
            bottomPadding: 23

            AssistantQuoteBlock {
                objectName: "messageQuote"
                visible: row.hasQuote
                width: parent.width
                label: row.quoteLabel
                original: row.quoteOriginal
            }

            Rectangle {
                objectName: AccessibilityIDs.desktop.assistantMessageUser
                width: parent.width
                height: question.implicitHeight + 26
                radius: 14
                color: IceColor.surface
                border.width: 1
                border.color: IceColor.line
                Accessible.role: Accessible.StaticText
                Accessible.name: row.text

                Text {
                    id: question
                    objectName: "questionText"
                    x: 13
                    y: 13
                    width: parent.width - 26
                    text: row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: IceTextStyle.small
                    color: IceColor.ink
                    Accessible.ignored: true
                }
            }
        }
    }

    Component {
        id: answerRow

        Column {
            readonly property var row: parent
            readonly property bool hasText: row.text !== ""
            readonly property bool hasChip: row.statusKey !== ""
            width: row.width
            bottomPadding: 13

            AssistantMarkdownView {
                width: parent.width
                blocks: root.blocksFor(row.messageId, row.text)
                text: row.text
                showsCaret: row.isStreaming
                reduceMotion: root.reduceMotion
            }

            // The footer: none while the answer is written.
            Loader {
                width: parent.width
                active: !row.isStreaming
                visible: active
                sourceComponent: parent.hasText ? textFooter : emptyFooter
                readonly property var row: parent.row
            }
        }
    }

    Component {
        id: emptyFooter

        Row {
            readonly property var row: parent.row
            objectName: "answerFooter"
            topPadding: 4
            spacing: 8

            AssistantStatusChip {
                anchors.verticalCenter: parent.verticalCenter
                status: row.status
            }

            RetryButton {
                visible: row.canRetry
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Component {
        id: textFooter

        Column {
            readonly property var row: parent.row
            objectName: "answerFooter"

            Item {
                visible: chip.shown
                width: chip.width
                height: chip.height + 12

                AssistantStatusChip {
                    id: chip
                    y: 8
                    status: row.status
                }
            }

            Row {
                topPadding: 4
                spacing: 8

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    AssistantPlainButton {
                        AccessibilityID.id: AccessibilityIDs.desktop.assistantCopy
                        width: 28
                        height: 28
                        Accessible.name: Texts.tr("desktop.assistant.copy")
                        onClicked: root.copy(row.messageId)

                        contentItem: Item {
                            IceSymbol {
                                anchors.centerIn: parent
                                name: "doc.on.doc"
                                size: 13
                                color: IceColor.muted
                            }
                        }
                    }

                    Text {
                        objectName: AccessibilityIDs.desktop.assistantCopied
                        visible: root.copiedMessageID === row.messageId
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.tr("desktop.assistant.copied")
                        textFormat: Text.PlainText
                        font: IceTextStyle.dockMeta
                        color: IceColor.accent
                    }
                }

                RetryButton {
                    visible: row.canRetry
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    component RetryButton: AssistantPlainButton {
        AccessibilityID.id: AccessibilityIDs.desktop.assistantRetry
        height: 28
        implicitWidth: retryLabel.implicitWidth + 16
        Accessible.name: Texts.tr("common.retry")
        onClicked: root.retry()

        contentItem: Item {
            Row {
                id: retryLabel
                anchors.centerIn: parent
                spacing: 4

                IceSymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.clockwise"
                    size: 12
                    color: IceColor.brandText
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.tr("common.retry")
                    textFormat: Text.PlainText
                    font: IceTextStyle.dockButton
                    color: IceColor.brandText
                    Accessible.ignored: true
                }
            }
        }
    }
}
