import QtQuick
import QuorDesign
import QuorFeatures.VirtualMic

// Asks once per shipped driver version to install or update the virtual microphone, over the
// view it fills. Shown while the model has a prompt; cancelling or confirming both dismiss it.
IceConfirmDialog {
    id: root

    required property VirtualMicModel virtualMic
    readonly property bool isUpdate: virtualMic !== null && virtualMic.promptKind === "update"

    anchors.fill: parent
    title: Texts.tr(isUpdate ? "desktop.prompt.virtualMic.update.title"
                       : "desktop.prompt.virtualMic.install.title")
    message: isUpdate
             ? Texts.tr("desktop.prompt.virtualMic.update.body %1$@ %2$lld %3$lld",
                  [virtualMic.appVersion, String(virtualMic.promptInstalled),
                   String(virtualMic.bundledVersion)])
             : Texts.tr("desktop.prompt.virtualMic.install.body")
    cancel: Texts.tr("desktop.prompt.virtualMic.later")
    confirm: Texts.tr(isUpdate ? "desktop.prompt.virtualMic.confirm.update"
                         : "desktop.prompt.virtualMic.confirm.install")
    confirmIsDestructive: false
    returnConfirms: true
    keyboardSafeCancel: false
    cancelIdentifier: "desktop.prompt.virtualMic.later"
    confirmIdentifier: "desktop.prompt.virtualMic.confirm"
    identifier: "desktop.prompt.virtualMic"

    // Presented exactly while the model has a prompt; every way the dialog closes dismisses it.
    readonly property bool wanted: virtualMic !== null && virtualMic.promptKind !== ""
    onWantedChanged: isPresented = wanted
    Component.onCompleted: isPresented = wanted
    onIsPresentedChanged: {
        if (!isPresented && virtualMic.promptKind !== "")
            virtualMic.dismissPrompt()
    }
    onConfirmed: virtualMic.confirmPrompt()
}
