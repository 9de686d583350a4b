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

    function submit() {
        if (!canSubmit)
            return
        focusState.current = null
        auth.startSignUp(AccountRules.trimmed(name), AccountRules.trimmed(email), password)
    }

    title: Texts.tr("desktop.auth.signup.title")
    subtitle: Texts.tr("desktop.auth.signup.subtitle")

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
                    enabled: !root.auth.isBusy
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
                    enabled: !root.auth.isBusy
                }
            }
            DesktopAuthField {
                label: Texts.tr("desktop.auth.password")
                IceTextField {
                    id: passwordField
                    Layout.fillWidth: true
                    placeholder: Texts.tr("desktop.auth.password")
                    systemImage: "lock"
                    kind: "password"
                    focusState: focusState
                    field: "password"
                    fieldIdentifier: "signup.password"
                    enabled: !root.auth.isBusy
                }
            }
            DesktopAuthField {
                label: Texts.tr("desktop.auth.confirm")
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
            IcePrimaryButton {
                Layout.fillWidth: true
                text: Texts.tr("desktop.auth.signup.submit")
                isLoading: root.auth.isBusy
                enabled: root.canSubmit
                AccessibilityID.id: "signup.submit"
                onClicked: root.submit()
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
                onClicked: root.auth.startSignInGoogle()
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
