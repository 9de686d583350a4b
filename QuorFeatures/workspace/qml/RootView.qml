import QtQuick
import QuorDesign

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

    // The ready content, come while no control has had the keys yet (a start signed in, after a
    // restart), gives them to its first control, so that a screen reader starts on it. Once one
    // has had them, where they go when it goes is the focus successor's business. (The sign-in
    // flow leaves its first Tab to the e-mail field.)
    function keysToFirstControl(screen) {
        Qt.callLater(() => root.IceFocusSuccessor.giveFirstKeys(screen))
    }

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

    // The screens but the launch indicator are named by their files, so that their types are not
    // loaded with this view: the first frame shows the launch indicator only. The window compiles
    // them once that frame is drawn (screenUrls).
    readonly property url blockedUrl: Qt.resolvedUrl("RootBlockedScreen.qml")
    readonly property url signedOutUrl: Qt.resolvedUrl("RootSignedOutScreen.qml")
    readonly property url verifyEmailUrl: Qt.resolvedUrl("RootVerifyEmailScreen.qml")
    readonly property url pendingDeletionUrl: Qt.resolvedUrl("RootPendingDeletionScreen.qml")
    readonly property var screenUrls: [blockedUrl, signedOutUrl, verifyEmailUrl, pendingDeletionUrl]

    Loader {
        objectName: "blocked"
        anchors.fill: parent
        active: root.route === "blocked"
        Component.onCompleted: setSource(root.blockedUrl, { view: root })
    }

    Loader {
        objectName: "signedOut"
        anchors.fill: parent
        active: root.route === "signedOut" && root.auth !== null && !root.verificationPending
        Component.onCompleted: setSource(root.signedOutUrl, { view: root })
    }

    Loader {
        objectName: "verifyEmail"
        anchors.fill: parent
        active: (root.route === "signedOut" || root.route === "ready") && root.verificationPending
        Component.onCompleted: setSource(root.verifyEmailUrl, { view: root })
    }

    Loader {
        objectName: "pendingDeletion"
        anchors.fill: parent
        active: root.route === "pendingDeletion" && root.auth !== null
        Component.onCompleted: setSource(root.pendingDeletionUrl, { view: root })
    }

    // The ready content stays loaded while settings pages show above it.
    Loader {
        id: readyLoader
        objectName: "ready"
        anchors.fill: parent
        active: root.showsReady && root.ready !== null
        sourceComponent: root.ready
        onLoaded: root.keysToFirstControl(item)
    }
}
