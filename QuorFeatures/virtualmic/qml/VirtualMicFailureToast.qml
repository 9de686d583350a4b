import QtQuick
import QuorDesign
import QuorFeatures.VirtualMic

// Tells, over the view it fills, that the virtual microphone's installer or remover could not be
// started: the prompt that asked is gone by then, and the settings card may not be in view.
Item {
    id: root

    property VirtualMicModel virtualMic: null
    property real bottomInset: 0
    readonly property alias toast: toast

    Connections {
        target: root.virtualMic
        function onFailedPackageChanged() {
            const failed = root.virtualMic.failedPackage
            // The same text again after a new failure must show again.
            toast.message = null
            if (failed !== "")
                toast.message = Texts.tr(failed === "install"
                                        ? "desktop.audio.virtualMic.hint.installFailed"
                                        : "desktop.audio.virtualMic.hint.removeFailed")
        }
    }

    IceToast {
        id: toast
        anchors.fill: parent
        accessibilityIdentifier: "desktop.virtualMic.failure"
        bottomInset: root.bottomInset
    }
}
