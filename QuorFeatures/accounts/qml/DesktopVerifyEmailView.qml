import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Accounts

// Stands between a password account and the application until its address is verified:
// which address the mail went to, a notice, check, resend and sign out.
DesktopAuthCard {
    id: root

    required property AuthModel auth
    // "check", "resend" or "" before either was used.
    property string lastAction: ""
    // The revision is read so the notice is looked up again when the verification changes; a
    // bare read would be dropped by the compiled binding.
    readonly property var shownNotice: auth.verificationRevision >= 0
                                       ? auth.verifyNotice(lastAction) : ({})
    readonly property bool hasNotice: shownNotice.kind !== undefined
    // Messages of notices as they change, for assistive technology.
    property var announcements: []
    readonly property alias checkButton: check

    function runCheck() {
        if (auth.isBusy)
            return
        lastAction = "check"
        auth.startCheckVerification()
    }

    title: Texts.tr("desktop.verify.title")
    AccessibilityID.id: "desktop.verify"
    onShownNoticeChanged: {
        if (shownNotice.kind !== undefined)
            announcements = announcements.concat([shownNotice.message])
    }
    // The keyboard starts on the check, drawn as keyboard focus. After an account was created the
    // sign-up still runs as the screen appears, and the check is disabled until it ends: it takes
    // the keyboard once it can, not the sign-out the window handed it to meanwhile.
    property bool checkTakesFocus: true
    function giveCheckFocus() {
        if (!checkTakesFocus || !check.enabled)
            return
        checkTakesFocus = false
        check.forceActiveFocus(Qt.TabFocusReason)
    }
    Component.onCompleted: giveCheckFocus()
    Keys.onReturnPressed: runCheck()
    Keys.onEnterPressed: runCheck()

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0

        Text {
            Layout.fillWidth: true
            Layout.bottomMargin: 24
            text: Texts.tr("desktop.verify.body %@", ["<b>" + escaped(root.auth.verificationAddress) + "</b>"])
            textFormat: Text.StyledText
            font: IceTextStyle.small
            color: IceColor.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.name: Texts.tr("desktop.verify.body %@", [root.auth.verificationAddress])
            AccessibilityID.id: "desktop.verify.body"
            // Rich text only around our own bold run: the address is escaped.
            function escaped(s) {
                return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                        .replace(/"/g, "&quot;")
            }
        }
        IceNoticeCard {
            Layout.fillWidth: true
            visible: root.hasNotice
            tone: root.shownNotice.kind === "stillUnverified" ? "warning"
                : root.shownNotice.kind === "sent" ? "info" : "error"
            systemImage: root.shownNotice.kind === "sent" ? "envelope" : "exclamationmark.triangle"
            message: root.shownNotice.message ?? ""
            AccessibilityID.id: "desktop.verify.notice"
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: root.hasNotice ? 18 : 0
            spacing: 10
            IcePrimaryButton {
                id: check
                Layout.fillWidth: true
                text: Texts.tr("desktop.verify.check")
                isLoading: root.auth.isBusy
                enabled: !root.auth.isBusy
                AccessibilityID.id: "desktop.verify.check"
                onClicked: root.runCheck()
                onEnabledChanged: root.giveCheckFocus()
            }
            IceOutlineButton {
                Layout.fillWidth: true
                text: Texts.tr("desktop.verify.resend")
                enabled: !root.auth.isBusy
                AccessibilityID.id: "desktop.verify.resend"
                onClicked: {
                    root.lastAction = "resend"
                    root.auth.startResendVerification()
                }
            }
        }
        IceTextButton {
            Layout.fillWidth: true
            Layout.topMargin: 20
            text: Texts.tr("desktop.verify.signOut")
            font: IceTextStyle.meta
            role: "accent"
            AccessibilityID.id: "desktop.verify.signOut"
            onClicked: root.auth.startCancelVerification()
        }
    }
}
