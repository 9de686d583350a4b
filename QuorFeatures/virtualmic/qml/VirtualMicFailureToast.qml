import QtQuick
import QuorDesign
import QuorFeatures.VirtualMic

// Tells, over the view it fills, how the virtual microphone's installer or remover ended when the
// user has something to do: it failed, or the audio server must be restarted. The prompt that
// asked is gone by then, and the settings card may not be in view.
Item {
    id: root

    property VirtualMicModel virtualMic: null
    property real bottomInset: 0
    readonly property alias toast: toast

    function tell(key) {
        // The same text again after a new end must show again.
        toast.message = null
        if (key !== "")
            toast.message = Texts.tr(key)
    }

    Connections {
        target: root.virtualMic
        function onFailedPackageChanged() {
            const failed = root.virtualMic.failedPackage
            root.tell(failed === "" ? "" : failed === "install"
                      ? "desktop.audio.virtualMic.hint.installFailed"
                      : "desktop.audio.virtualMic.hint.removeFailed")
        }
        // A package did its part and the audio server must restart: what to do now.
        function onRestartPendingChanged() {
            const waiting = root.virtualMic.restartPending
            if (waiting !== "")
                root.tell(waiting === "install" ? "desktop.audio.virtualMic.hint.needsRestart"
                                                : "desktop.audio.virtualMic.hint.removeNeedsRestart")
        }
    }

    IceToast {
        id: toast
        anchors.fill: parent
        accessibilityIdentifier: "desktop.virtualMic.failure"
        bottomInset: root.bottomInset
    }
}
