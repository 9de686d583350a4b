import QtQuick
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Accounts

// What the application shows for its route: the launch indicator, the sign-in flow, the e-mail
// verification, the pending deletion, the blocked screen, or, when ready, the ready content.
// Every screen but the ready content sits centred, at most 520 wide, on the canvas.
Item {
    id: root

    // The sign-in model is null without an identity service.
    required property AppModel app
    property AuthModel auth: null
    property AccountModel account: null
    // Built when the application is ready and no verification is pending.
    property Component ready: null

    readonly property string route: app.route
    readonly property bool verificationPending: auth !== null && auth.hasVerification
    readonly property bool showsReady: route === "ready" && !verificationPending
    readonly property alias readyItem: readyLoader.item

    Rectangle {
        anchors.fill: parent
        color: IceColor.canvas
        visible: !root.showsReady
    }

    IceSpinner {
        objectName: "launching"
        anchors.centerIn: parent
        visible: root.route === "launching"
        Accessible.role: Accessible.Indicator
        Accessible.name: Texts.tr("app.launching")
    }

    Loader {
        objectName: "blocked"
        anchors.fill: parent
        active: root.route === "blocked"
        sourceComponent: BlockedView {
            kind: root.app.blockKind
            payload: root.app.blockPayload
        }
    }

    Loader {
        objectName: "signedOut"
        anchors.fill: parent
        active: root.route === "signedOut" && root.auth !== null && !root.verificationPending
        sourceComponent: Item {
            DesktopAuthFlow {
                objectName: "authFlow"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(520, parent.width)
                height: parent.height
                auth: root.auth
                account: root.account
            }
        }
    }

    Loader {
        objectName: "verifyEmail"
        anchors.fill: parent
        active: (root.route === "signedOut" || root.route === "ready") && root.verificationPending
        sourceComponent: Item {
            DesktopVerifyEmailView {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(520, parent.width)
                height: parent.height
                auth: root.auth
            }
        }
    }

    Loader {
        objectName: "pendingDeletion"
        anchors.fill: parent
        active: root.route === "pendingDeletion" && root.auth !== null
        sourceComponent: PendingDeletionView {
            auth: root.auth
            account: root.account
        }
    }

    // The ready content stays loaded while settings pages show above it.
    Loader {
        id: readyLoader
        objectName: "ready"
        anchors.fill: parent
        active: root.showsReady && root.ready !== null
        sourceComponent: root.ready
    }
}
