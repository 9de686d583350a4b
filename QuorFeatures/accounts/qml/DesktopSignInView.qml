import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Accounts

// The e-mail and password sign-in page: notices (deletion due, reset mail sent, error), the two
// fields, forgot password, submit, Google, and the link to the sign-up page.
DesktopAuthCard {
    id: root

    required property AuthModel auth
    required property AccountModel account
    signal signUpRequested()

    property alias email: emailField.text
    property alias password: passwordField.text
    property bool showsMissingEmail: false
    // Keys of the hints that say why a submit was held back; each goes with its field's next edit.
    property string emailProblem: ""
    property string passwordProblem: ""
    readonly property bool canSubmit: AccountRules.canSubmitLogin(email, password, auth.isBusy)
    readonly property alias focusModel: focusState

    // Shows why the input cannot be sent and puts the keyboard on the first field at fault.
    function explain() {
        emailProblem = AccountRules.emailProblem(email)
        passwordProblem = AccountRules.passwordProblem(password)
        if (emailProblem.length > 0)
            focusState.current = "email"
        else if (passwordProblem.length > 0)
            focusState.current = "password"
    }
    function submit() {
        if (auth.isBusy)
            return
        if (!AccountRules.canSubmitLogin(email, password, auth.isBusy)
                || AccountRules.emailProblem(email).length > 0) {
            explain()
            return
        }
        focusReturn.hold(root.Window.activeFocusItem)
        focusState.current = null
        auth.startSignIn(AccountRules.trimmed(email), password)
    }
    function forgot() {
        const address = AccountRules.trimmed(email)
        if (address.length === 0) {
            showsMissingEmail = true
            return
        }
        showsMissingEmail = false
        emailProblem = AccountRules.emailProblem(address)
        if (emailProblem.length > 0)
            return
        focusReturn.hold(root.Window.activeFocusItem)
        auth.startResetPassword(address)
    }

    title: Texts.tr("desktop.auth.signin.title")
    subtitle: Texts.tr("desktop.auth.signin.subtitle")

    IceFocusState { id: focusState }
    Component.onCompleted: focusState.current = "email"
    DesktopAuthFocusReturn {
        id: focusReturn
        auth: root.auth
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 20

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12

            IceNoticeCard {
                Layout.fillWidth: true
                visible: root.account !== null && root.account.deletionDue
                tone: "warning"
                systemImage: "exclamationmark.triangle"
                message: Texts.tr("signIn.deletionDue")
                AccessibilityID.id: "signIn.deletionDue"
            }
            IceNoticeCard {
                Layout.fillWidth: true
                visible: root.auth.resetEmailSent
                tone: "info"
                systemImage: "envelope"
                message: Texts.tr("auth.forgot.sent")
                AccessibilityID.id: "login.info"
            }
            IceNoticeCard {
                Layout.fillWidth: true
                visible: root.auth.errorMessage.length > 0
                tone: "error"
                systemImage: "exclamationmark.triangle"
                message: root.auth.errorMessage
                AccessibilityID.id: "login.error"
            }
            DesktopAuthField {
                label: Texts.tr("desktop.auth.email")
                IceTextField {
                    id: emailField
                    Layout.fillWidth: true
                    placeholder: Texts.tr("desktop.auth.email")
                    systemImage: "envelope"
                    kind: "email"
                    focusState: focusState
                    field: "email"
                    fieldIdentifier: "login.email"
                    error: root.showsMissingEmail ? Texts.tr("auth.forgot.needEmail")
                         : root.emailProblem.length > 0 ? Texts.tr(root.emailProblem) : null
                    enabled: !root.auth.isBusy
                    onTextChanged: {
                        root.showsMissingEmail = false
                        root.emailProblem = ""
                    }
                }
            }
            DesktopAuthField {
                label: Texts.tr("desktop.auth.password")
                secure: true
                IceTextField {
                    id: passwordField
                    Layout.fillWidth: true
                    placeholder: Texts.tr("desktop.auth.password")
                    systemImage: "lock"
                    kind: "password"
                    focusState: focusState
                    field: "password"
                    fieldIdentifier: "login.password"
                    error: root.passwordProblem.length > 0 ? Texts.tr(root.passwordProblem) : null
                    enabled: !root.auth.isBusy
                    onTextChanged: root.passwordProblem = ""
                }
            }
            Connections {
                target: emailField.input
                function onAccepted() {
                    if (focusState.current === "email")
                        focusState.current = "password"
                }
            }
            Connections {
                target: passwordField.input
                function onAccepted() { root.submit() }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Item { Layout.fillWidth: true }
                IceTextButton {
                    text: Texts.tr("auth.forgot")
                    font: IceTextStyle.small
                    role: "accent"
                    enabled: !root.auth.isBusy
                    AccessibilityID.id: "login.forgot"
                    onClicked: root.forgot()
                }
            }
            DesktopAuthSubmitButton {
                text: Texts.tr("desktop.auth.signin.submit")
                canSubmit: root.canSubmit
                isBusy: root.auth.isBusy
                identifier: "login.submit"
                onSubmitted: root.submit()
                onHeldBack: root.explain()
            }
            DesktopAuthDivider { text: Texts.tr("auth.or") }
            IceOutlineButton {
                Layout.fillWidth: true
                id: google
                text: Texts.tr("desktop.auth.google")
                contentItem: Row {
                    spacing: 8
                    Item { width: Math.max(0, (google.availableWidth - label.width - globe.width - 8) / 2); height: 1 }
                    IceSymbol { id: globe; name: "globe"; size: 16; color: IceColor.ink; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        text: google.text
                        textFormat: Text.PlainText
                        font: google.font
                        color: IceColor.ink
                    }
                }
                enabled: !root.auth.isBusy
                AccessibilityID.id: "login.google"
                onClicked: {
                    focusReturn.hold(root.Window.activeFocusItem)
                    root.auth.startSignInGoogle()
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4
            Text {
                text: Texts.tr("desktop.auth.noAccount")
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.muted
            }
            IceTextButton {
                text: Texts.tr("desktop.auth.toSignUp")
                font.pixelSize: IceTextStyle.small.pixelSize
                font.underline: true
                role: "accent"
                AccessibilityID.id: "login.toSignUp"
                onClicked: root.signUpRequested()
            }
        }
    }
}
