import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Assistant

// The user's assistant conversations, shown by the panel in place of the open one: a header, the
// new-chat button, one row per conversation (or the empty state), the account card while the
// account is blocked, and the footer with the count and delete-all. Escape closes the list
// unless a delete confirmation is open. The list deletes nothing itself: it asks its owner.
Item {
    id: root

    // Its `chat`, `now()`, `panelState`, `isAskingToDelete`, `showsChatList`, `newChat()` and
    // `startOpen(id)`.
    required property AssistantPanelModel panel

    // Asks for the deletion of one conversation (its summary) or of all of them.
    signal deleteChat(var chat)
    signal deleteAll()

    readonly property AssistantChatModel chat: panel ? panel.chat : null
    // Read once per change and shared by the rows, the empty state and the footer.
    readonly property var conversations: chat && chat.listedConversations
                                         ? chat.listedConversations : []
    readonly property string currentID: chat && chat.current && chat.current.id
                                        ? String(chat.current.id) : ""
    readonly property string streamingID: chat && chat.streamingConversationID
                                          ? String(chat.streamingConversationID) : ""
    readonly property var unsavedIDs: chat && chat.unsavedConversationIDs
                                      ? chat.unsavedConversationIDs : []
    readonly property bool blocked: !!panel && panel.panelState === "blocked"
    readonly property bool isEmpty: conversations.length === 0
    readonly property alias list: list
    readonly property alias footer: footer

    function isUnsaved(id) {
        for (let i = 0; i < unsavedIDs.length; ++i) {
            if (String(unsavedIDs[i]) === id)
                return true
        }
        return false
    }

    implicitWidth: 360
    implicitHeight: 480

    // The platform's cancel key; absent while a confirmation is open, so Escape reaches it.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.visible && !!root.panel && !root.panel.isAskingToDelete
        onActivated: root.panel.showsChatList = false
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "chatListView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            leftMargin: 25
            rightMargin: 25
            topMargin: 22
            bottomMargin: 18
            spacing: 4
            model: root.conversations
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: Texts.tr("desktop.assistant.chats")
            Basic.ScrollBar.vertical: Basic.ScrollBar {
                policy: Basic.ScrollBar.AsNeeded
            }

            header: Column {
                width: list.width - list.leftMargin - list.rightMargin
                spacing: 0

                Text {
                    objectName: "chatsHeader"
                    text: Texts.tr("desktop.assistant.chats")
                    textFormat: Text.PlainText
                    font: IceTextStyle.dockMeta
                    color: IceColor.muted
                }

                Item { width: 1; height: 12 }

                AssistantHintButtonStyle {
                    id: newChatButton
                    width: parent.width
                    text: Texts.tr("desktop.assistant.newChat")
                    AccessibilityID.id: AccessibilityIDs.desktop.assistantChatsNew
                    onClicked: root.panel.newChat()

                    contentItem: RowLayout {
                        spacing: 8

                        IceSymbol {
                            name: "plus"
                            size: 15
                            color: IceColor.accent
                        }

                        Text {
                            text: newChatButton.text
                            textFormat: Text.PlainText
                            font: IceTextStyle.dockButton
                            color: IceColor.ink
                        }

                        Item { Layout.fillWidth: true }
                    }
                }

                Item { width: 1; height: 12 }

                Column {
                    objectName: "emptyState"
                    visible: root.isEmpty
                    width: parent.width
                    topPadding: 24
                    spacing: 0

                    Text {
                        width: parent.width
                        text: Texts.tr("desktop.assistant.chatsEmptyTitle")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: IceTextStyle.smallEmphasis
                        color: IceColor.ink
                        AccessibilityID.id: AccessibilityIDs.desktop.assistantChatEmpty
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Item { width: 1; height: 6 }

                    Text {
                        objectName: "emptyBody"
                        width: Math.min(240, parent.width)
                        text: Texts.tr("desktop.assistant.chatsEmptyBody")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: IceTextStyle.small
                        color: IceColor.muted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            delegate: AssistantChatRow {
                required property var modelData
                readonly property string chatID: String(modelData.id)

                width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                chat: modelData
                isOpen: chatID === root.currentID
                isAnswering: root.streamingID !== "" && root.streamingID === chatID
                isUnsaved: root.isUnsaved(chatID)
                // Computed when the row is built; nothing refreshes it on a timer.
                time: AssistantChatRowText.timeText(modelData.updatedAt, root.panel.now(),
                                                    Texts.localizer)
                onOpen: root.panel.startOpen(chatID)
                onDeleteChat: root.deleteChat(modelData)
            }
        }

        AssistantNoticeArea {
            objectName: "blockedCard"
            Layout.fillWidth: true
            notice: root.blocked
                    ? AssistantChatListRules.blockedNotice(true, Texts.localizer) : null
        }

        AssistantChatFooter {
            id: footer
            objectName: "chatFooter"
            Layout.fillWidth: true
            visible: !root.isEmpty
            count: root.conversations.length
            onDeleteAll: root.deleteAll()
        }
    }
}
