import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Accounts

// The account-creation page: name, e-mail, password and its confirmation, the error notice,
// submit, Google, and the link back to the sign-in page.
DesktopAuthCard {
    id: root

    required property AuthModel auth
    signal signInRequested()

    property alias name: nameField.text
    property alias email: emailField.text
    property alias password: passwordField.text
    property alias confirmation: confirmField.text
    property bool confirmationTouched: false
    readonly property bool canSubmit: AccountRules.canSubmitSignUp(name, email, password,
                                                                   confirmation, auth.isBusy)
    readonly property bool showsMismatch: AccountRules.showsMismatch(password, confirmation,
                                                                     confirmationTouched)
    readonly property alias focusModel: focusState
    // Keys of the hints that say why a submit was held back; each goes with its field's next edit.
    property string nameProblem: ""
    property string emailProblem: ""
    property string passwordProblem: ""

    // Shows why the form cannot be sent and puts the keyboard on the first field at fault.
    function explain() {
        nameProblem = AccountRules.nameProblem(name)
        emailProblem = AccountRules.emailProblem(email)
        passwordProblem = AccountRules.passwordProblem(password)
        confirmationTouched = true
        const first = nameProblem.length > 0 ? "name"
                    : emailProblem.length > 0 ? "email"
                    : passwordProblem.length > 0 ? "password"
                    : password !== confirmation ? "confirmation" : null
        if (first !== null)
            focusState.current = first
    }
    function submit() {
        if (auth.isBusy)
            return
        if (!canSubmit) {
            explain()
            return
        }
        focusReturn.hold(root.Window.activeFocusItem)
        focusState.current = null
        auth.startSignUp(AccountRules.trimmed(name), AccountRules.trimmed(email), password)
    }

    title: Texts.tr("desktop.auth.signup.title")
    subtitle: Texts.tr("desktop.auth.signup.subtitle")

    Component.onCompleted: focusState.current = "name"
    DesktopAuthFocusReturn {
        id: focusReturn
        auth: root.auth
    }

    IceFocusState {
        id: focusState
        property var previous: null
        onCurrentChanged: {
            if (previous === "confirmation")
                root.confirmationTouched = true
            previous = current
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 20

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12

            DesktopAuthField {
                label: Texts.tr("desktop.auth.name")
                IceTextField {
                    id: nameField
                    Layout.fillWidth: true
                    placeholder: Texts.tr("desktop.auth.name")
                    systemImage: "person"
                    kind: "name"
                    focusState: focusState
                    field: "name"
                    fieldIdentifier: "signup.name"
                    error: root.nameProblem.length > 0 ? Texts.tr(root.nameProblem) : null
                    enabled: !root.auth.isBusy
                    onTextChanged: root.nameProblem = ""
                }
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
                    fieldIdentifier: "signup.email"
                    error: root.emailProblem.length > 0 ? Texts.tr(root.emailProblem) : null
                    enabled: !root.auth.isBusy
                    onTextChanged: root.emailProblem = ""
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
                    fieldIdentifier: "signup.password"
                    error: root.passwordProblem.length > 0 ? Texts.tr(root.passwordProblem) : null
                    enabled: !root.auth.isBusy
                    onTextChanged: root.passwordProblem = ""
                }
            }
            DesktopAuthField {
                label: Texts.tr("desktop.auth.confirm")
                secure: true
                IceTextField {
                    id: confirmField
                    Layout.fillWidth: true
                    placeholder: Texts.tr("desktop.auth.confirm")
                    systemImage: "lock"
                    kind: "password"
                    focusState: focusState
                    field: "confirmation"
                    fieldIdentifier: "signup.confirm"
                    errorIdentifier: "signup.mismatch"
                    error: root.showsMismatch ? Texts.tr("auth.passwordMismatch") : null
                    enabled: !root.auth.isBusy
                }
            }
            Connections {
                target: confirmField.input
                function onAccepted() { root.submit() }
            }
            IceNoticeCard {
                Layout.fillWidth: true
                visible: root.auth.errorMessage.length > 0
                tone: "error"
                systemImage: "exclamationmark.triangle"
                message: root.auth.errorMessage
                AccessibilityID.id: "signup.error"
            }
            DesktopAuthSubmitButton {
                text: Texts.tr("desktop.auth.signup.submit")
                canSubmit: root.canSubmit
                isBusy: root.auth.isBusy
                identifier: "signup.submit"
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
                AccessibilityID.id: "signup.google"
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
                text: Texts.tr("desktop.auth.haveAccount")
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.muted
            }
            IceTextButton {
                text: Texts.tr("desktop.auth.toSignIn")
                font.pixelSize: IceTextStyle.small.pixelSize
                font.underline: true
                role: "accent"
                AccessibilityID.id: "signup.toLogin"
                onClicked: root.signInRequested()
            }
        }
    }
}
