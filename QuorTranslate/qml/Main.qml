import QtQuick
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Accounts
import QuorFeatures.VirtualMic

// The main window "main". Its content follows the app model's route; closing it only hides it,
// the menu-bar item keeps the application. Where no tray host runs, the same commands are in the
// window's own menu.
Window {
    id: window

    required property var app
    required property var commands
    required property var localizer
    property var auth: null
    property var account: null
    property var subtitlePanel: null
    property var virtualMic: null

    function tr(key) { return localizer ? localizer.text(key) : key }

    objectName: "main"
    title: tr("QuorTranslate")
    width: 1360
    height: 880
    minimumWidth: 1024
    minimumHeight: 700
    color: IceColor.canvas
    visible: false

    Shortcut {
        sequence: "Ctrl+,"
        enabled: window.commands.settingsEnabled
        onActivated: window.commands.openSettings()
    }

    // The commands' menu, loaded after the first frame: the controls it needs cost more to load
    // than the rest of the window.
    Loader {
        id: menu
        objectName: "mainMenuLoader"
        z: 1
        width: parent.width
        asynchronous: true
        Component.onCompleted: setSource("MainMenu.qml", { commands: window.commands,
                                                           localizer: window.localizer })
    }

    Item {
        id: root
        objectName: AccessibilityIDs.mac.main
        anchors.fill: parent
        anchors.topMargin: menu.item ? menu.item.height : 0
        Accessible.role: Accessible.Grouping
        Accessible.name: objectName

        // Launching: a progress indicator.
        IceSpinner {
            objectName: "launching"
            anchors.centerIn: parent
            visible: window.app.route === "launching"
            Accessible.role: Accessible.Indicator
            Accessible.name: window.tr("app.launching")
        }

        Loader {
            objectName: "blocked"
            anchors.fill: parent
            active: window.app.route === "blocked"
            sourceComponent: BlockedView {
                kind: window.app.blockKind
                payload: window.app.blockPayload
                localizer: window.localizer
            }
        }

        // Signed out: the sign-in and sign-up screens.
        Loader {
            objectName: "signedOut"
            anchors.fill: parent
            active: window.app.route === "signedOut" && window.auth !== null
                    && !window.auth.hasVerification
            sourceComponent: Item {
                DesktopAuthFlow {
                    objectName: "authFlow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(520, parent.width)
                    height: parent.height
                    auth: window.auth
                    account: window.account
                    localizer: window.localizer
                }
            }
        }

        // Signed out or ready, while an e-mail verification is pending.
        Loader {
            objectName: "verifyEmail"
            anchors.fill: parent
            active: (window.app.route === "signedOut" || window.app.route === "ready")
                    && window.auth !== null && window.auth.hasVerification
            sourceComponent: Item {
                DesktopVerifyEmailView {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(520, parent.width)
                    height: parent.height
                    auth: window.auth
                    localizer: window.localizer
                }
            }
        }

        Loader {
            objectName: "pendingDeletion"
            anchors.fill: parent
            active: window.app.route === "pendingDeletion" && window.auth !== null
            sourceComponent: PendingDeletionView {
                auth: window.auth
                account: window.account
                localizer: window.localizer
            }
        }

        // Ready without a pending verification: the workspace is placed here once it exists.

        // The virtual microphone's install or update prompt, over the whole content.
        Loader {
            objectName: "virtualMicPrompt"
            anchors.fill: parent
            z: 1000
            active: window.virtualMic !== null
            sourceComponent: VirtualMicPrompt {
                virtualMic: window.virtualMic
                localizer: window.localizer
            }
        }
    }
}
