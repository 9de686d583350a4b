import QtQuick
import QuorFeatures.Accounts

// The root view's sign-in flow, named by its file so that its types load after the first frame.
Item {
    id: screen

    required property RootView view

    DesktopAuthFlow {
        objectName: "authFlow"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(520, parent.width)
        height: parent.height
        auth: screen.view.auth
        account: screen.view.account
    }
}
