import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Assistant
import QuorFeatures.Interpreter
import QuorFeatures.Live
import QuorFeatures.Settings
import QuorFeatures.Share
import QuorFeatures.Workspace

// The main window's working surface: the language bar, the notices, the welcome scene or the
// transcript, the control dock and, over them, the open drawer. It holds no session logic: it
// places the children and wires their callbacks to the workspace model's operations.
Item {
    id: root

    TranscriptDisplayModel {
        id: transcriptDisplay
        desktop: root.workspace ? root.workspace.desktop : null
    }

    required property WorkspaceModel workspace
    required property DesktopNavigation navigation
    property SettingsStore settings: null
    property TopicModel topics: null
    property bool reduceMotion: WorkspaceViewRules.reduceMotion
    // The AssistantPanelModel; without one the assistant column is left out.
    property AssistantPanelModel assistant: null
    // The intro's hints and the rows' actions.
    property FastActionsModel fastActions: null

    readonly property LiveSessionModel session: workspace.session
    readonly property bool isNarrow: width <= 1150
    // The context drawer needs the topics and the settings; without them it is never named.
    readonly property bool hasContextDrawer: topics !== null && settings !== null
    // Only a drawer this view draws makes the working layer inert.
    readonly property bool drawerOpen: navigation.drawerName === "display"
                                       || (navigation.drawerName === "context" && hasContextDrawer)
    readonly property InterpreterModel interpreter: workspace.interpreter as InterpreterModel
    readonly property var notices: interpreter ? interpreter.notices : []
    readonly property bool showsWelcome: workspace.showsWelcome
    readonly property var permissionRows: workspace.permissionRows
    readonly property bool showsNotices: workspace.isPausedByUser || session.showNoAudioHint
                                         || notices.length > 0
    readonly property alias dock: dock
    // The share model, or null when the build offers no sharing.
    readonly property ShareModel share: workspace.share
    readonly property bool sharePresented: share !== null && share.isSheetPresented
    readonly property alias shareSheetLayer: shareSheetLayer
    readonly property alias assistantColumn: assistantColumn
    // Null until first asked.
    readonly property alias deleteChatDialog: deleteChatLayer.item
    readonly property alias deleteAllChatsDialog: deleteAllChatsLayer.item

    // A transcript row's assistant action shows the panel when it was collapsed.
    function openAssistant() {
        const desktop = root.workspace.desktop
        if (desktop && desktop.assistantCollapsed)
            desktop.assistantCollapsed = false
    }

    // The assistant starts with the workspace, once.
    property AssistantPanelModel _startedAssistant: null
    function startAssistant() {
        if (!assistant || assistant === _startedAssistant)
            return
        _startedAssistant = assistant
        assistant.begin()
    }
    onAssistantChanged: startAssistant()
    Component.onCompleted: {
        startAssistant()
        refuseHiddenDrawer()
    }

    // A drawer named that this view cannot draw is closed at once: nothing (the title bar, the
    // menu's entries) may stay disabled with nothing over it.
    readonly property bool _namesHiddenDrawer: navigation.drawerName !== "" && !drawerOpen
    on_NamesHiddenDrawerChanged: refuseHiddenDrawer()
    function refuseHiddenDrawer() {
        if (_namesHiddenDrawer)
            root.workspace.closeDrawer()
    }

    // Permission changes made in the system's settings show when the user comes back.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                root.workspace.refreshMicrophoneStatus()
        }
    }

    // The working layer; inert while a drawer, the share sheet or a dialog is open, so that
    // nothing behind the scrim takes a click, a key or a screen reader's press.
    RowLayout {
        id: workingLayer
        objectName: "workingLayer"
        anchors.fill: parent
        spacing: 0
        enabled: !root.drawerOpen && !root.sharePresented && !root.IceFocusTrap.modalOpen

        Item {
            id: mainColumn
            objectName: "mainColumn"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: IceColor.surface }
                    GradientStop { position: 0.5; color: IceColor.surface }
                    GradientStop { position: 1; color: IceColor.surfaceSoft }
                }
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: root.isNarrow ? 25 : 38
                anchors.rightMargin: anchors.leftMargin
                spacing: 0

                LanguageBar {
                    id: languageBar
                    Layout.fillWidth: true
                    Layout.topMargin: 28
                    Layout.bottomMargin: 22
                    session: root.session
                    isLocked: root.workspace.controlsLocked
                }
                Rectangle {
                    objectName: "languageBarDivider"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: IceColor.line
                }

                // Made when a notice first shows, then kept: most starts show none.
                IceKeptLoader {
                    objectName: "noticeStack"
                    wanted: root.showsNotices
                    visible: root.showsNotices
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    sourceComponent: ColumnLayout {
                        spacing: 8

                        IceNoticeCard {
                            Layout.fillWidth: true
                            visible: root.workspace.isPausedByUser
                            tone: "info"
                            systemImage: "pause.circle"
                            message: Texts.tr("desktop.pausedNotice")
                            AccessibilityID.id: AccessibilityIDs.desktop.pausedNotice
                        }
                        InterpreterNoticeBand {
                            Layout.fillWidth: true
                            visible: root.notices.length > 0
                            notices: root.notices
                            languageName: (code) => root.workspace.noticeLanguageName(code)
                            onOpenSpokenContent: root.workspace.openSpokenContent()
                            onOpenAudioSettings: root.workspace.openAudioSettings()
                        }
                        RowLayout {
                            objectName: "noAudioHint"
                            visible: root.session.showNoAudioHint
                            Layout.fillWidth: true
                            spacing: 6
                            IceSymbol {
                                name: "speaker.slash"
                                size: 13
                                color: IceColor.muted
                            }
                            Text {
                                Layout.fillWidth: true
                                text: Texts.tr("session.noAudio")
                                textFormat: Text.PlainText
                                font: IceTextStyle.small
                                color: IceColor.muted
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }

                Loader {
                    objectName: "permissionBanner"
                    active: root.showsWelcome && root.permissionRows.length > 0
                    visible: active
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    sourceComponent: permissionCard
                    onLoaded: item.style = "banner"
                }

                // The transcript area: the welcome scene while idle with nothing said, else the
                // conversation with the permission card over its top.
                Item {
                    id: transcriptArea
                    objectName: "transcriptArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    // The most detailed welcome scene whose height fits. One scene measures every
                    // level: its pieces' heights do not depend on the level it shows.
                    Item {
                        id: welcome
                        objectName: "welcome"
                        anchors.fill: parent
                        visible: root.showsWelcome
                        WelcomeScene {
                            id: welcomeScene
                            objectName: "welcomeScene"
                            anchors.fill: parent
                            isNarrow: root.isNarrow
                            detail: {
                                for (const level of levels) {
                                    if (heightFor(level) <= welcome.height)
                                        return level
                                }
                                return "artOnly"
                            }
                        }
                    }

                    Loader {
                        objectName: "conversation"
                        anchors.fill: parent
                        active: !root.showsWelcome
                        sourceComponent: ConversationList {
                            session: root.session
                            style: transcriptDisplay
                            assistant: root.assistant
                            actions: root.fastActions
                            onOpenAssistant: root.openAssistant()
                        }
                    }

                    Loader {
                        objectName: "permissionCardOverlay"
                        active: !root.showsWelcome && root.permissionRows.length > 0
                        anchors.top: parent.top
                        anchors.topMargin: 16
                        anchors.left: parent.left
                        anchors.right: parent.right
                        sourceComponent: permissionCard
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: dock.implicitHeight + 27
                    ControlDock {
                        id: dock
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.topMargin: 14
                        presentation: root.workspace.dock
                        level: root.session.level
                        isLive: root.workspace.isLive
                        isContextApplied: root.session.isContextApplied
                        contextPulse: root.workspace.contextPulse
                        reduceMotion: root.reduceMotion
                        isNarrow: root.isNarrow
                        interpreter: root.interpreter
                        microphone: root.workspace.microphone as MicrophoneSwitchModel
                        share: root.share
                        subtitlesAvailable: root.workspace.subtitlesAvailable
                        subtitlesVisible: root.workspace.subtitlesVisible
                        onPerform: (action) => root.workspace.perform(action)
                        onToggleSubtitles: root.workspace.toggleSubtitles()
                        onToggleMicrophone: root.workspace.toggleMicrophone()
                        onOpenSystemAudioSettings: root.workspace.performPermission("systemAudio", "openSettings")
                    }
                }
            }

            AutoContextToast {
                session: root.session
                bottomInset: 80
            }
        }

        AssistantColumn {
            id: assistantColumn
            objectName: "assistantColumn"
            Layout.fillHeight: true
            Layout.preferredWidth: implicitWidth
            assistant: root.assistant
            desktop: root.workspace.desktop
            windowWidth: root.width
            canExpand: true
            displayAction: () => root.navigation.backToSessionOpening("display")
            contextAction: root.hasContextDrawer
                           ? () => root.navigation.backToSessionOpening("context") : null
            expanded: Component {
                AssistantPanel {
                    panel: root.assistant
                    fastActions: root.fastActions
                    languages: ({ target: languageBar.model.targetID })
                    uiLanguage: Texts.localizer ? Texts.localizer.language : "en"
                    reduceMotion: root.reduceMotion
                    onCollapse: root.workspace.desktop.assistantCollapsed = true
                    onDeleteChat: (chat) => root.assistant.askToDelete(chat)
                    onDeleteAll: root.assistant.askToDeleteAll()
                }
            }
        }
    }

    // The chat list's two delete confirmations; the panel model says which one is open. Each is
    // made when first asked, not with the workspace, and kept for the next.
    IceKeptLoader {
        id: deleteChatLayer
        anchors.fill: parent
        z: 1000
        wanted: !!root.assistant && !!root.assistant.pendingChatDelete
        sourceComponent: IceConfirmDialog {
            objectName: "deleteChatDialog"
            readonly property var pending: root.assistant ? root.assistant.pendingChatDelete : null
            title: Texts.tr("desktop.assistant.deleteOneTitle")
            message: Texts.tr("desktop.assistant.deleteOneBody %@",
                              [pending && pending.title ? String(pending.title) : ""])
            cancel: Texts.tr("common.cancel")
            confirm: Texts.tr("desktop.assistant.deleteConfirm")
            confirmIsDestructive: true
            returnConfirms: false
            keyboardSafeCancel: true
            // Made when first asked: shown from the start (later changes break this binding).
            isPresented: pending !== null && pending !== undefined
            onPendingChanged: isPresented = pending !== null && pending !== undefined
            onConfirmed: root.assistant.confirmChatDelete()
            // Every other way of closing it is a cancel.
            onIsPresentedChanged: if (!isPresented && pending && root.assistant) root.assistant.cancelChatDelete()
        }
    }
    IceKeptLoader {
        id: deleteAllChatsLayer
        anchors.fill: parent
        z: 1000
        wanted: !!root.assistant && root.assistant.asksToDeleteAllChats
        sourceComponent: IceConfirmDialog {
            objectName: "deleteAllChatsDialog"
            readonly property bool asked: deleteAllChatsLayer.wanted
            readonly property int count: root.assistant && root.assistant.chat
                                         ? root.assistant.chat.listedConversations.length : 0
            title: Texts.tr("desktop.assistant.deleteAllTitle")
            message: Texts.plural("desktop.assistant.deleteAllBody %lld", count)
            cancel: Texts.tr("common.cancel")
            confirm: Texts.tr("desktop.assistant.deleteAllConfirm")
            confirmIsDestructive: true
            returnConfirms: false
            keyboardSafeCancel: true
            isPresented: asked
            onAskedChanged: isPresented = asked
            onConfirmed: root.assistant.confirmDeleteAllChats()
            onIsPresentedChanged: if (!isPresented && asked) root.assistant.asksToDeleteAllChats = false
        }
    }

    Component {
        id: permissionCard
        PermissionNoticeCard {
            rows: root.permissionRows
            isRequestingMicrophone: root.workspace.isRequestingMicrophone
            bannerMessageKey: root.workspace.permissionBannerKey
            onPerform: (kind, action) => root.workspace.performPermission(kind, action)
            onDismiss: root.workspace.dismissPermission()
        }
    }

    // The share sheet over the workspace; focus goes into it, Tab keeps it there, and once the
    // sheet closes it goes back to the share button.
    Loader {
        id: shareSheetLayer
        objectName: "shareSheetLayer"
        anchors.fill: parent
        active: root.sharePresented
        // Only a sheet that was open hands the focus back: the binding's first value also
        // changes `active` (from the Loader's own true), and a dialog shown by then keeps its keys.
        property bool _wasOpen: false
        onActiveChanged: {
            if (active) {
                _wasOpen = true
                return
            }
            if (!_wasOpen)
                return
            _wasOpen = false
            Qt.callLater(() => {
                const button = dock.shareButton()
                if (button)
                    button.forceActiveFocus(Qt.TabFocusReason)
            })
        }
        sourceComponent: Item {
            Rectangle {
                anchors.fill: parent
                color: IceColor.scrim
            }
            // Presses outside the sheet do not reach the workspace.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: (wheel) => { wheel.accepted = true }
            }
            IceShadowBox {
                anchors.fill: sheet
                shadow: IceShadow.card
                cornerRadius: 0
            }
            MacShareSheet {
                id: sheet
                objectName: "shareSheet"
                // Centred until an action of the user changes its height; from then on it keeps
                // its bottom edge, so what lies below the change stays under the pointer, and
                // has the room above that edge (past it, its phase area scrolls). A new phase
                // centres it again.
                property real heldBottom: NaN
                readonly property real bottomLimit: root.height - 30
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.round(isNaN(heldBottom) ? (parent.height - height) / 2
                              : Math.max(0, Math.min(heldBottom, bottomLimit) - height))
                onHoldingBottom: if (isNaN(heldBottom)) heldBottom = y + height
                onPhaseKeyChanged: heldBottom = NaN
                width: 470
                height: implicitHeight
                share: root.share
                pairSource: languageBar.model.sourceIsAuto ? "" : languageBar.model.sourceID
                pairTarget: languageBar.model.targetID
                maxHeight: isNaN(heldBottom) ? root.height - 60
                                             : Math.min(root.height - 60, Math.min(heldBottom, bottomLimit) - 30)
                Component.onCompleted: forceActiveFocus()
            }
            // The sheet is modal: Tab stays in it, away from the title bar outside the scrim.
            IceFocusTrap {
                scope: sheet
                active: true
            }
        }
    }

    // The control that last had the keys in the working layer, and how it got them: a drawer
    // that closes gives them back to it (the rail button that opened it, most often).
    property Item _workingFocus: null
    property int _workingFocusReason: Qt.OtherFocusReason
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.activeFocusItem
            for (let at = item; at; at = at.parent) {
                if (at === workingLayer) {
                    root._workingFocus = item
                    root._workingFocusReason = item.focusReason ?? Qt.OtherFocusReason
                    return
                }
            }
        }
    }
    function giveBackTheKeys() {
        Qt.callLater(() => {
            const item = root._workingFocus
            if (item && item.visible && item.enabled && workingLayer.enabled)
                item.forceActiveFocus(root._workingFocusReason)
        })
    }

    // A drawer's layer: once a drawer that was open closes, the keys go back to the workspace.
    component DrawerLayer: Loader {
        anchors.fill: parent
        // The binding's first value changes `active` too (from the Loader's own true).
        property bool _wasOpen: false
        onActiveChanged: {
            if (active) {
                _wasOpen = true
            } else if (_wasOpen) {
                _wasOpen = false
                root.giveBackTheKeys()
            }
        }
    }

    // The drawer layer, the only live one while a drawer is open.
    DrawerLayer {
        objectName: "drawerLayer"
        active: root.navigation.drawerName === "display"
        sourceComponent: TranscriptDisplayDrawer {
            desktop: root.workspace.desktop
            onClosed: root.workspace.closeDrawer()
        }
    }
    DrawerLayer {
        objectName: "contextDrawerLayer"
        active: root.navigation.drawerName === "context" && root.hasContextDrawer
        sourceComponent: ContextDrawer {
            desktop: root.workspace.desktop
            settings: root.settings
            topics: root.topics
            session: root.session
            onClosed: root.workspace.closeDrawer()
        }
    }
}
