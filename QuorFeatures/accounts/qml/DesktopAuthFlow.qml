import QtQuick
import QuorFeatures.Accounts
import QuorDesign

// What the window shows while nobody is signed in: the sign-in page or the sign-up page, each
// built anew (empty) when it is shown.
Item {
    id: root

    required property AuthModel auth
    required property AccountModel account
    // "signIn" or "signUp"
    property string page: "signIn"
    readonly property alias current: loader.item

    function showPage(next) {
        auth.clearError()
        page = next
    }

    implicitWidth: 520
    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.page === "signUp" ? signUp : signIn
    }
    Component {
        id: signIn
        DesktopSignInView {
            auth: root.auth
            account: root.account
            onSignUpRequested: root.showPage("signUp")
        }
    }
    Component {
        id: signUp
        DesktopSignUpView {
            auth: root.auth
            onSignInRequested: root.showPage("signIn")
        }
    }
}
