import QtQuick
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Live
import QuorFeatures.Interpreter
import QuorFeatures.VirtualMic
import QuorFeatures.Workspace

// The audio page: the virtual-microphone card, the two capture permissions and a privacy note.
SettingsPageScaffold {
    id: root

    required property LiveSessionModel session
    required property VirtualMicModel virtualMic
    required property InterpreterModel interpreter
    required property DesktopSettingsStore desktop
    required property DesktopActions actions
    // "authorized", "denied" or "notDetermined"; the first value comes from the creator.
    required property string microphoneStatus

    page: "audio"
    title: "desktop.audio.title"
}
