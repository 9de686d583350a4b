import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Assistant

// The AI column's expanded content: the header with the chats and collapse buttons, then either
// the chat list or the open conversation (the intro while it is empty and no line waits to be
// asked about) with the notice slot, the composer and the disclaimer. The panel keeps only the
// composer's keyboard focus; everything else comes from the panel model, and it starts no
// request of its own.
Item {
    id: root

    // Its `chat`, `focus`, `focusRequest`, `showsChatList`, `isAskingToDelete`, `notice`,
    // `fillHint(actionId)` and what the child views read of it.
    required property AssistantPanelModel panel
    // Its switched-on actions are the intro's hints.
    required property FastActionsModel fastActions
    // The LanguagesModel; its `target` is the language the hints name.
    property var languages: null
    // The interface language code.
    property string uiLanguage: "en"
    // The notice slot's notice: null, or { tone, title, detail } with finished texts.
    property var notice: panel ? panel.notice : null
    // The model identifiers the composer's picker offers.
    property var availableModels: chat && chat.availableModels ? chat.availableModels : []
    property bool reduceMotion: false
    // Which part of the composer has keyboard focus: "composer", "send", or "" for neither.
    property string focusField: ""
    // The rows are laid out after the scroll key changes, so the scroll to the end is repeated
    // as the content settles, until the user moves the view.
    property bool followsEnd: false

    signal collapse()
    // Handed unchanged from the chat list: one conversation's summary, or all of them.
    signal deleteChat(var chat)
    signal deleteAll()

    readonly property AssistantChatModel chat: panel ? panel.chat : null
    // {id, messageCount, lastTextLength}.
    readonly property var current: chat ? chat.current : null
    readonly property int messageCount: current && current.messageCount ? current.messageCount : 0
    readonly property bool showsChatList: !!panel && !!panel.showsChatList
    readonly property bool showsIntro: messageCount === 0 && !(panel && panel.focus)
    // Changes whenever the open conversation, its length, its last text or its streaming does.
    readonly property string scrollKey: {
        const id = current && current.id ? String(current.id) : ""
        const lastLength = current && current.lastTextLength ? current.lastTextLength : 0
        const streams = !!(chat && chat.streamingConversationID)
                        && String(chat.streamingConversationID) === id
        return [id, messageCount, lastLength, streams ? "true" : "false"].join("-")
    }
    readonly property alias header: header
    readonly property alias chatsButton: chatsButton
    readonly property alias collapseButton: collapseButton
    readonly property alias scrollView: scrollView
    readonly property alias composer: composer

    function toggleChatList() {
        if (panel)
            panel.showsChatList = !panel.showsChatList
    }

    // Puts the caret into the composer's field, also when the field was meant to have it already.
    function focusComposer() {
        focusField = "composer"
        composer.takeFocus()
    }

    function chooseHint(actionId) {
        if (!panel)
            return
        panel.fillHint(actionId)
        focusComposer()
    }

    // Aligns the conversation's bottom anchor with the view's bottom edge, without animation.
    function scrollToBottom() {
        if (messageCount === 0 || !conversationLoader.item)
            return
        const anchor = conversationLoader.item.bottomAnchor
        const flick = scrollView.contentItem
        const end = anchor.mapToItem(content, 0, anchor.height).y
        flick.contentY = Math.max(0, Math.min(end - flick.height,
                                              flick.contentHeight - flick.height))
    }

    // A transcript line to ask about puts the caret into the composer; without one the keyboard
    // focus stays where it is.
    function followFocusRequest() {
        if (panel && panel.focus)
            focusComposer()
    }

    function requestScroll() {
        followsEnd = true
        Qt.callLater(scrollToBottom)
    }

    onScrollKeyChanged: requestScroll()
    onFocusFieldChanged: composer.focusField = focusField

    Connections {
        target: root.panel
        ignoreUnknownSignals: true
        // The model tells of the request before it sets the line it is about.
        function onFocusRequestChanged() { Qt.callLater(root.followFocusRequest) }
    }

    Component.onCompleted: Qt.callLater(followFocusRequest)

    implicitWidth: 380
    implicitHeight: 720
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.tr("desktop.assistant.title")
    AccessibilityID.id: AccessibilityIDs.desktop.assistant

    // Top-leading to bottom-trailing, which a Rectangle's gradient cannot draw.
    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            const fill = ctx.createLinearGradient(0, 0, width, height)
            fill.addColorStop(0, IceColor.panelTop)
            fill.addColorStop(0.5, IceColor.canvas)
            fill.addColorStop(1, IceColor.surfaceSoft)
            ctx.fillStyle = fill
            ctx.fillRect(0, 0, width, height)
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Accessible.ignored: true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // A chat opened from the list leaves the keys to the composer; a list emptied, to its
        // first control.
        IceFocusSuccessor.next: root.showsChatList ? chatListLayer.item : composer

        RowLayout {
            id: header
            objectName: "panelHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 21
            spacing: 8

            IceSymbol {
                name: "sparkles"
                size: 16
                color: IceColor.accent
                Layout.alignment: Qt.AlignVCenter
                Accessible.ignored: true
            }

            Text {
                objectName: "panelTitle"
                Layout.alignment: Qt.AlignVCenter
                text: "QUOR ASSISTANT"
                textFormat: Text.PlainText
                font: Qt.font({ family: IceTextStyle.meta.family,
                                pixelSize: IceTextStyle.meta.pixelSize,
                                weight: IceTextStyle.meta.weight,
                                letterSpacing: 1.7 })
                color: IceColor.brandText
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }

            AssistantPlainButton {
                id: chatsButton
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                Layout.alignment: Qt.AlignVCenter
                Accessible.name: root.showsChatList ? Texts.tr("desktop.assistant.chatsClose")
                                                    : Texts.tr("desktop.assistant.chatsOpen")
                AccessibilityID.id: AccessibilityIDs.desktop.assistantChats
                // Its tip goes with a press, which turns the button into its other self; the
                // pointer leaving and coming back shows it again.
                property bool tipDismissed: false
                Basic.ToolTip.visible: hovered && !tipDismissed
                Basic.ToolTip.delay: 600
                Basic.ToolTip.text: Texts.tr("desktop.assistant.chats")
                onHoveredChanged: if (!hovered) tipDismissed = false
                onClicked: {
                    tipDismissed = true
                    root.toggleChatList()
                }
                contentItem: Item {
                    IceSymbol {
                        anchors.centerIn: parent
                        name: root.showsChatList ? "chevron.left" : "bubble.left.and.bubble.right"
                        size: 13
                        color: IceColor.muted
                    }
                }
            }

            AssistantPlainButton {
                id: collapseButton
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                Layout.alignment: Qt.AlignVCenter
                Accessible.name: Texts.tr("desktop.assistant.collapse")
                AccessibilityID.id: AccessibilityIDs.desktop.assistantCollapse
                onClicked: root.collapse()
                contentItem: Item {
                    IceSymbol {
                        anchors.centerIn: parent
                        name: "sidebar.right"
                        size: 13
                        color: IceColor.muted
                    }
                }
            }
        }

        // Made when first shown, then kept: a start shows the conversation's side.
        IceKeptLoader {
            id: chatListLayer
            wanted: root.showsChatList
            visible: root.showsChatList
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: AssistantChatList {
                objectName: "panelChatList"
                panel: root.panel
                onDeleteChat: (chat) => root.deleteChat(chat)
                onDeleteAll: root.deleteAll()
            }
        }

        Basic.ScrollView {
            id: scrollView
            objectName: "panelScroll"
            visible: !root.showsChatList
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            Basic.ScrollBar.vertical.policy: Basic.ScrollBar.AsNeeded
            Component.onCompleted: root.requestScroll()
            onVisibleChanged: if (visible) root.requestScroll()
            // What the view shows at its foot stays there when a notice under it takes or gives
            // back room: the intro's last line is not left cut off behind the notice.
            property real shownHeight: availableHeight
            onAvailableHeightChanged: {
                const flick = contentItem
                const shift = shownHeight - availableHeight
                shownHeight = availableHeight
                flick.contentY = Math.max(0, Math.min(flick.contentY + shift,
                                                      flick.contentHeight - availableHeight))
            }

            Connections {
                target: scrollView.contentItem
                function onMovementStarted() { root.followsEnd = false }
            }

            Item {
                id: content
                width: scrollView.availableWidth
                implicitHeight: 35 + (root.showsIntro ? introLoader.height : conversationLoader.height)
                                + 20
                onImplicitHeightChanged: if (root.followsEnd) Qt.callLater(root.scrollToBottom)

                Loader {
                    id: introLoader
                    active: root.showsIntro
                    x: 25
                    y: 35
                    width: Math.max(0, content.width - 50)
                    sourceComponent: AssistantIntro {
                        fastActions: root.fastActions
                        uiLanguage: root.uiLanguage
                        target: root.languages && root.languages.target
                                ? String(root.languages.target) : ""
                        onHint: (actionId) => root.chooseHint(actionId)
                    }
                }

                Loader {
                    id: conversationLoader
                    active: !root.showsIntro
                    x: 25
                    y: 35
                    width: Math.max(0, content.width - 50)
                    sourceComponent: AssistantConversation {
                        panel: root.panel
                        reduceMotion: root.reduceMotion
                    }
                }
            }
        }

        AssistantNoticeArea {
            objectName: "panelNotices"
            visible: !root.showsChatList && shown
            Layout.fillWidth: true
            notice: root.notice
        }

        AssistantComposer {
            id: composer
            objectName: "panelComposer"
            visible: !root.showsChatList
            Layout.fillWidth: true
            panel: root.panel
            chat: root.chat
            availableModels: root.availableModels
            onFocusFieldChanged: root.focusField = focusField
        }

        Text {
            objectName: "panelDisclaimer"
            visible: !root.showsChatList
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 20
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.tr("desktop.assistant.disclaimer")
            textFormat: Text.PlainText
            font: IceTextStyle.dockMeta
            color: IceColor.secondaryOnWhite
        }
    }
}
