import QtQuick
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Accounts
import QuorFeatures.Interpreter
import QuorFeatures.Live
import QuorFeatures.Settings
import QuorFeatures.Workspace
import QuorFeatures.VirtualMic
import QuorTranslate

// The main window "main". Its content follows the app model's route; closing it only hides it,
// the menu-bar item keeps the application. Where no tray host runs, the same commands are in the
// window's own menu, and closing the window quits: nothing could bring it back.
Window {
    id: window

    required property var app
    required property var commands
    required property Localizer localizer
    property var auth: null
    property var account: null
    property var subtitlePanel: null
    // The main window's own models; a window without them shows no workspace.
    property var navigation: null
    property var update: null
    property var workspace: null
    property var virtualMic: null
    // What the settings pages edit and call; a window without them has no settings route.
    property LiveSessionModel session: null
    property InterpreterModel interpreter: null
    property SettingsStore settings: null
    property DesktopSettingsStore desktop: null
    property DesktopActions settingsActions: null
    property SubtitlePresenter subtitlePresenter: null
    property FastActionsModel fastActions: null
    // The topics the workspace's context drawer offers; without them it has no context drawer.
    property TopicModel topics: null
    readonly property bool hasSettings: settingsActions !== null && session !== null
                                        && interpreter !== null && settings !== null
                                        && desktop !== null && fastActions !== null
                                        && virtualMic !== null && navigation !== null
                                        && update !== null && auth !== null && account !== null
    // The assistant's panel model, for the workspace's column and the rows.
    property var assistant: null

    // Every view of this engine reads its texts through Texts; kept when a window goes.
    Binding {
        target: Texts
        property: "localizer"
        value: window.localizer
        restoreMode: Binding.RestoreNone
    }

    objectName: "main"
    title: Texts.tr("QuorTranslate")
    width: 1360
    height: 880
    minimumWidth: 1024
    minimumHeight: 700
    color: IceColor.canvas
    visible: false

    onClosing: if (!window.commands.trayAvailable) window.commands.quit()

    // Nothing behind an open dialog, sheet or drawer takes a key.
    readonly property bool modalOpen: IceFocusTrap.modalOpen

    Shortcut {
        sequence: "Ctrl+,"
        enabled: window.commands.settingsEnabled && !window.modalOpen
        onActivated: window.commands.openSettings()
    }

    // What the first frame does not show is named by its file, so that neither its type nor
    // those it uses are compiled with this window: the first frame draws the title bar and the
    // launch indicator only. The screen the launch most likely leads to (the workspace for a
    // saved sign-in, else the sign-in screen) is compiled in the background meanwhile; the rest
    // once the first screen the user can use is drawn, ready before a route shows it.
    readonly property url workspaceUrl: Qt.resolvedUrl("MainWorkspace.qml")
    readonly property url settingsUrl: Qt.resolvedUrl("MainSettings.qml")
    readonly property url virtualMicPromptUrl: Qt.resolvedUrl("MainVirtualMicPrompt.qml")
    readonly property url virtualMicToastUrl: Qt.resolvedUrl("MainVirtualMicToast.qml")
    readonly property bool firstScreenDrawn: commands.firstScreenDrawn
    property var compiled: []

    function compileInBackground(urls) {
        compiled = compiled.concat(urls.map(url => Qt.createComponent(url, Component.Asynchronous)))
    }

    Component.onCompleted: {
        const signedIn = auth !== null && auth.hasUser && workspace !== null && navigation !== null
        compileInBackground([signedIn ? workspaceUrl : shell.rootView.signedOutUrl])
    }

    onFirstScreenDrawnChanged: {
        menu.setSource("MainMenu.qml", { commands: window.commands })
        compileInBackground([...shell.laterUrls, workspaceUrl, settingsUrl, virtualMicPromptUrl,
                             virtualMicToastUrl])
    }

    // The commands' menu, a button at the leading end of the title bar, loaded after the first
    // screen: the controls it needs cost more to load than the rest of the window.
    Loader {
        id: menu
        objectName: "mainMenuLoader"
        z: 1
        x: 20
        y: Math.round((shell.titlebar.height - height) / 2)
        asynchronous: true
    }

    DesktopShellView {
        id: shell
        objectName: AccessibilityIDs.mac.main
        anchors.fill: parent
        Accessible.role: Accessible.Grouping
        Accessible.name: window.title
        app: window.app
        auth: window.auth
        account: window.account
        navigation: window.navigation
        update: window.update
        workspace: window.workspace && window.navigation ? workspaceView : null
        settingsView: window.hasSettings ? settingsView : null
    }

    // The virtual microphone's install or update prompt, over the whole content. It belongs to
    // the workspace: a prompt raised at launch waits until the application is ready, so it is
    // never drawn over the blocked, launching or sign-in screens, and until that first screen
    // is drawn, which neither its types nor its build hold up.
    Loader {
        objectName: "virtualMicPrompt"
        anchors.fill: shell
        z: 1000
        // Raised by no control: Later leaves the keys on the screen's first one.
        IceFocusSuccessor.next: shell.screen
        active: window.virtualMic !== null && shell.isReady && window.firstScreenDrawn
        Component.onCompleted: setSource(window.virtualMicPromptUrl,
                                         { virtualMic: window.virtualMic })
    }

    // Nothing can fail before the first screen: no package is opened before a click.
    Loader {
        anchors.fill: shell
        z: 1001
        active: window.virtualMic !== null && window.firstScreenDrawn
        // Above the workspace's dock.
        Component.onCompleted: setSource(window.virtualMicToastUrl,
                                         { virtualMic: window.virtualMic, bottomInset: 72 })
    }

    Component {
        id: settingsView
        Loader {
            focus: true
            Component.onCompleted: setSource(window.settingsUrl, {
                focus: true,
                navigation: window.navigation,
                account: window.account,
                auth: window.auth,
                session: window.session,
                virtualMic: window.virtualMic,
                interpreter: window.interpreter,
                settings: window.settings,
                desktop: window.desktop,
                fastActions: window.fastActions,
                presenter: window.subtitlePresenter,
                actions: window.settingsActions,
                update: window.update
            })
        }
    }

    Component {
        id: workspaceView
        Loader {
            focus: true
            Component.onCompleted: setSource(window.workspaceUrl, {
                focus: true,
                workspace: window.workspace,
                navigation: window.navigation,
                assistant: window.assistant,
                fastActions: window.fastActions,
                settings: window.settings,
                topics: window.topics
            })
        }
    }
}
