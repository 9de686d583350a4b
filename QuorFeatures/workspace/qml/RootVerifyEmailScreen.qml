import QtQuick
import QuorFeatures.Accounts

// The root view's e-mail verification, named by its file so that its types load after the first
// frame.
Item {
    id: screen

    required property RootView view

    DesktopVerifyEmailView {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(520, parent.width)
        height: parent.height
        auth: screen.view.auth
    }
}
