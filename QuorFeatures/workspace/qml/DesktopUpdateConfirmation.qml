import QtQuick
import QuorDesign

// The question before an update install interrupts a session, named by its file so that its
// types load after the first frame.
IceConfirmDialog {
    id: dialog

    required property DesktopShellView shell

    title: Texts.tr("desktop.update.confirm.title")
    message: Texts.tr("desktop.update.confirm.message")
    cancel: Texts.tr("common.cancel")
    confirm: Texts.tr("desktop.update.confirm.install")
    confirmIsDestructive: false
    returnConfirms: true
    keyboardSafeCancel: false
    cancelIdentifier: AccessibilityIDs.desktop.updateConfirmCancel
    confirmIdentifier: AccessibilityIDs.desktop.updateConfirmInstall
    // Every way of closing it answers the model.
    onIsPresentedChanged: if (!isPresented && shell.update && shell.update.isConfirmingInstall) shell.update.isConfirmingInstall = false
    onConfirmed: if (shell.update) shell.update.confirmInstallNow()

    Binding {
        target: dialog
        property: "isPresented"
        value: dialog.shell.update !== null && dialog.shell.update.isConfirmingInstall
               && !dialog.shell.openingKeyHeld
    }
}
