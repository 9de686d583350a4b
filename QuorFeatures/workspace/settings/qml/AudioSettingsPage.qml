import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Live
import QuorFeatures.Interpreter
import QuorFeatures.VirtualMic
import QuorFeatures.Workspace

// The audio page: the virtual-microphone card, the two capture permissions and a privacy note.
// It asks the system for nothing: it shows the last known state of each permission and, for a
// denied one, a button to the system's settings. The microphone's state is read again whenever
// the page appears and whenever the application becomes active.
SettingsPageScaffold {
    id: root

    required property LiveSessionModel session
    required property VirtualMicModel virtualMic
    required property InterpreterModel interpreter
    required property DesktopSettingsStore desktop
    required property DesktopActions actions
    // "authorized", "denied" or "notDetermined"; the first value comes from the creator.
    required property string microphoneStatus

    readonly property alias form: form

    function readMicrophone() {
        microphoneStatus = actions.microphoneStatus()
    }

    page: "audio"
    title: "desktop.audio.title"
    description: "desktop.audio.description"

    Component.onCompleted: readMicrophone()

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                root.readMicrophone()
        }
    }

    AudioSettingsForm {
        id: form
        desktop: root.desktop
        microphoneStatus: root.microphoneStatus
    }

    component StateGroup: RowLayout {
        id: group
        // {text, tone, offersSettings}
        required property var pill
        required property string source
        required property string statusIdentifier
        required property string openIdentifier

        spacing: 8
        AudioStatusPill {
            text: group.pill.text
            tone: group.pill.tone
            AccessibilityID.id: group.statusIdentifier
        }
        SettingsSecondaryButton {
            visible: group.pill.offersSettings
            title: "desktop.audio.openSettings"
            symbol: "gearshape"
            AccessibilityID.id: group.openIdentifier
            onClicked: root.actions.openPrivacyPane(group.source)
        }
    }

    // A build without the interpreter or the virtual microphone has no card.
    Loader {
        objectName: "virtualMicCardLoader"
        Layout.fillWidth: true
        Layout.bottomMargin: active ? 18 : 0
        active: root.virtualMic !== null && root.interpreter !== null && root.session !== null
        visible: active
        sourceComponent: VirtualMicCard {
            Layout.bottomMargin: 0
            virtualMic: root.virtualMic
            interpreter: root.interpreter
            session: root.session
            desktop: root.desktop
        }
    }

    SettingsSection {
        title: "desktop.audio.section.permissions"
        SettingsRow {
            title: "desktop.audio.microphone"
            hint: "desktop.audio.permission.microphone.hint"
            StateGroup {
                pill: form.microphonePill
                source: "microphone"
                statusIdentifier: "desktop.audio.micStatus"
                openIdentifier: "desktop.audio.micOpen"
            }
        }
        SettingsDivider {}
        SettingsRow {
            title: "desktop.source.systemAudio"
            hint: "desktop.audio.permission.systemAudio.hint"
            StateGroup {
                pill: form.systemAudioPill
                source: "systemAudio"
                statusIdentifier: "desktop.audio.systemStatus"
                openIdentifier: "desktop.audio.systemOpen"
            }
        }
    }

    SettingsHelpCard {
        icon: "lock"
        title: "desktop.audio.privacy.title"
        hint: "desktop.audio.privacy.hint"
    }
}
