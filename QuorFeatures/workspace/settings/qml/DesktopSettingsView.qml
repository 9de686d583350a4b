import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Live
import QuorFeatures.Accounts
import QuorFeatures.Interpreter
import QuorFeatures.VirtualMic
import QuorFeatures.Workspace
import QuorFeatures.Assistant

// The settings route of the main window: the sidebar beside the page the route names, and the
// dialogs of the window as a whole (the restart prompt, the assistant page's editor and library,
// the fast-action confirmation, the guide and the changelog). Pages raise them through this view's own state, which lives as long as the
// view: each visit to the settings starts with every dialog closed.
FocusScope {
    id: root

    required property DesktopNavigation navigation
    required property AccountModel account
    required property AuthModel auth
    required property LiveSessionModel session
    required property VirtualMicModel virtualMic
    required property InterpreterModel interpreter
    required property SettingsStore settings
    required property DesktopSettingsStore desktop
    required property FastActionsModel fastActions
    // None when the application has no subtitle panel.
    required property SubtitlePresenter presenter
    required property DesktopActions actions
    required property AppUpdateModel update
    // The user's own language and the interface language, for the assistant page.
    readonly property string assistantTarget: root.session.languages ? root.session.languages.target : ""
    readonly property string uiLanguage: SettingsWindowRules.preferredLanguage(Texts.language)

    property bool asksToRestart: false
    property bool showsGuide: false
    property bool showsChangelog: false
    readonly property AssistantDialogBinding assistantDialog: AssistantDialogBinding {}
    readonly property AssistantConfirmationBinding assistantConfirmation: AssistantConfirmationBinding {}

    readonly property bool sessionIsActive: SettingsWindowRules.isSessionActive(root.session.stateName)
    readonly property alias sidebar: sidebar
    readonly property alias pageLoader: pageLoader
    readonly property alias restartPrompt: restartPrompt
    readonly property alias fastActionConfirmation: fastActionConfirmation
    readonly property alias assistantModals: assistantModals
    readonly property alias guide: guide
    readonly property alias changelog: changelog

    // Confirmed restart: back to the workspace without the leave hook, then stop and restart.
    function confirmRestart() {
        root.asksToRestart = false
        const actions = root.actions
        const session = root.session
        root.navigation.resetRoute()
        actions.stopSessionThenRestart(session)
    }

    Rectangle {
        anchors.fill: parent
        color: IceColor.canvas
    }

    RowLayout {
        id: layout
        objectName: "desktop.settings"
        anchors.fill: parent
        spacing: 0
        // Nothing behind one of the window's dialogs takes a click, a key or a screen reader's press.
        enabled: !IceFocusTrap.modalOpen
        Accessible.role: Accessible.Grouping
        Accessible.name: Texts.tr("desktop.settings")

        SettingsSidebar {
            id: sidebar
            navigation: root.navigation
        }

        Loader {
            id: pageLoader
            objectName: "settingsPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A page's own state starts anew each time it comes on screen.
            sourceComponent: {
                switch (root.navigation.routeName) {
                case "general": return generalPage
                case "audio": return audioPage
                case "subtitles": return subtitlePage
                case "account": return accountPage
                case "assistant": return assistantPage
                }
                return null
            }
        }
    }

    Component {
        id: generalPage
        GeneralSettingsPage {
            settings: root.settings
            desktop: root.desktop
            actions: root.actions
            update: root.update
            language: root.actions.interfaceLanguage
            onAskToRestart: root.asksToRestart = true
            onShowGuide: root.showsGuide = true
            onShowChangelog: root.showsChangelog = true
        }
    }
    Component {
        id: audioPage
        AudioSettingsPage {
            session: root.session
            virtualMic: root.virtualMic
            interpreter: root.interpreter
            desktop: root.desktop
            actions: root.actions
            microphoneStatus: root.actions.microphoneStatus()
        }
    }
    Component {
        id: subtitlePage
        SubtitleSettingsPage {
            settings: root.settings
            desktop: root.desktop
            presenter: root.presenter
            actions: root.actions
        }
    }
    Component {
        id: accountPage
        AccountSettingsPage {
            account: root.account
            auth: root.auth
        }
    }
    Component {
        id: assistantPage
        AssistantSettingsPage {
            actions: root.fastActions
            navigation: root.navigation
            target: root.assistantTarget
            uiLanguage: root.uiLanguage
            dialog: root.assistantDialog
            confirmation: root.assistantConfirmation
        }
    }

    // The assistant page's editor and library, over the sidebar too; only on that page.
    Loader {
        id: assistantModals
        anchors.fill: parent
        active: root.navigation.routeName === "assistant"
        sourceComponent: AssistantSettingsModals {
            kind: root.assistantDialog.kind
            action: root.assistantDialog.action
            actions: root.fastActions
            target: root.assistantTarget
            uiLanguage: root.uiLanguage
            onDismissed: root.assistantDialog.clear()
        }
    }

    IceConfirmDialog {
        id: fastActionConfirmation
        anchors.fill: parent
        readonly property bool deletes: root.assistantConfirmation.kind === "delete"
        title: Texts.tr(deletes ? "desktop.ai.delete.title" : "desktop.ai.restore.title")
        message: Texts.tr(deletes ? "desktop.ai.delete.message" : "desktop.ai.restore.message")
        cancel: Texts.tr("common.cancel")
        confirm: Texts.tr(deletes ? "desktop.ai.delete.confirm" : "desktop.ai.restore.confirm")
        confirmIsDestructive: deletes
        returnConfirms: false
        keyboardSafeCancel: false
        // Every way of closing it clears the request.
        onIsPresentedChanged: if (!isPresented) root.assistantConfirmation.clear()
        onConfirmed: root.assistantConfirmation.confirm(root.fastActions)
    }

    IceConfirmDialog {
        id: restartPrompt
        anchors.fill: parent
        title: Texts.tr("desktop.restart.title")
        message: Texts.tr(root.sessionIsActive ? "desktop.restart.messageLive" : "desktop.restart.message")
        cancel: Texts.tr("desktop.restart.later")
        confirm: Texts.tr("desktop.restart.confirm")
        cancelIdentifier: "desktop.restart.later"
        confirmIdentifier: "desktop.restart.confirm"
        confirmIsDestructive: false
        returnConfirms: false
        keyboardSafeCancel: false
        onIsPresentedChanged: if (!isPresented) root.asksToRestart = false
        onConfirmed: root.confirmRestart()
    }

    // The dialogs close themselves by writing false; the requests stay the truth.
    Binding {
        target: fastActionConfirmation
        property: "isPresented"
        value: root.assistantConfirmation.isAsked
    }
    Binding {
        target: restartPrompt
        property: "isPresented"
        value: root.asksToRestart
    }

    GuideDialog {
        id: guide
        anchors.fill: parent
        isPresented: root.showsGuide
        onDismissRequested: root.showsGuide = false
    }

    ChangelogDialog {
        id: changelog
        anchors.fill: parent
        isPresented: root.showsChangelog
        state: root.actions.changelog()
        onDismissRequested: root.showsChangelog = false
    }
}
