import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Workspace

TestCase {
    id: test
    name: "AudioSettingsPage"
    when: windowShown
    visible: true
    width: 1000
    height: 1100

    Binding { target: Texts; property: "localizer"; value: fixtures.localizer }

    Component {
        id: pageComponent
        AudioSettingsPage {
            width: 1000
            height: 1100
            session: fixtures.session
            virtualMic: fixtures.virtualMic
            interpreter: fixtures.interpreter
            desktop: fixtures.desktop
            actions: fixtures.actions
        }
    }
    Component {
        id: fieldComponent
        TextInput { width: 10; height: 10 }
    }

    function init() { fixtures.reset() }

    function make() {
        const page = createTemporaryObject(pageComponent, test,
                                           { microphoneStatus: fixtures.actions.microphoneStatus() })
        verify(page)
        return page
    }
    function child(root, id) {
        const item = findChild(root, id)
        verify(item, id)
        return item
    }
    function tr(key) { return fixtures.localizer.text(key, []) }

    function test_pillsByState_data() {
        return [
            { tag: "microphone allowed", mic: "authorized", system: "unknown",
              micText: "desktop.audio.permission.allowed", micTone: "allowed", micOpen: false,
              systemText: "desktop.audio.permission.notChecked", systemTone: "unknown", systemOpen: false },
            { tag: "microphone denied", mic: "denied", system: "granted",
              micText: "desktop.audio.permission.denied", micTone: "denied", micOpen: true,
              systemText: "desktop.audio.permission.allowed", systemTone: "allowed", systemOpen: false },
            { tag: "never asked, system audio denied", mic: "notDetermined", system: "denied",
              micText: "desktop.audio.permission.notAsked", micTone: "unknown", micOpen: false,
              systemText: "desktop.audio.permission.denied", systemTone: "denied", systemOpen: true },
        ]
    }

    function test_pillsByState(data) {
        fixtures.setMicrophone(data.mic)
        fixtures.setSystemAudio(data.system)
        const page = make()
        const mic = child(page, "desktop.audio.micStatus")
        const system = child(page, "desktop.audio.systemStatus")
        compare(mic.Accessible.name, tr(data.micText))
        compare(mic.tone, data.micTone)
        compare(findChild(mic, "pillCheckmark").visible, data.micTone === "allowed")
        compare(child(page, "desktop.audio.micOpen").visible, data.micOpen)
        compare(system.Accessible.name, tr(data.systemText))
        compare(system.tone, data.systemTone)
        compare(child(page, "desktop.audio.systemOpen").visible, data.systemOpen)
    }

    function test_openSettingsNamesTheRowsSource() {
        fixtures.setMicrophone("denied")
        fixtures.setSystemAudio("denied")
        const page = make()
        mouseClick(child(page, "desktop.audio.micOpen"))
        mouseClick(child(page, "desktop.audio.systemOpen"))
        compare(fixtures.takePanes(), ["microphone", "systemAudio"])
    }

    function test_microphoneIsReadAgainOnAppearanceAndActivation() {
        const page = createTemporaryObject(pageComponent, test, { microphoneStatus: "notDetermined" })
        // The creator's value is replaced as soon as the page is on screen.
        compare(child(page, "desktop.audio.micStatus").tone, "allowed")
        fixtures.setMicrophone("denied")
        compare(child(page, "desktop.audio.micStatus").tone, "allowed")
        fixtures.becomeActive()
        compare(child(page, "desktop.audio.micStatus").tone, "denied")
        verify(child(page, "desktop.audio.micOpen").visible)
    }

    function test_aStoredSystemAudioChangeRedrawsTheRow() {
        const page = make()
        fixtures.setSystemAudio("denied")
        compare(child(page, "desktop.audio.systemStatus").tone, "denied")
        verify(child(page, "desktop.audio.systemOpen").visible)
        // What the interpreter does after the user came back from the privacy settings.
        fixtures.setSystemAudio("unknown")
        compare(child(page, "desktop.audio.systemStatus").Accessible.name,
                tr("desktop.audio.permission.notChecked"))
        verify(!child(page, "desktop.audio.systemOpen").visible)
    }

    function test_theVirtualMicrophoneCardSitsOnThePage() {
        const page = make()
        const status = child(page, "desktop.audio.virtualMic.status")
        compare(status.Accessible.name, tr("desktop.audio.virtualMic.pill.notInstalled"))
        verify(child(page, "desktop.audio.virtualMic.install").visible)
        compare(child(page, "desktop.audio.originalLevel").selectedID, "reduced")
    }

    function test_withoutTheInterpreterModelsThereIsNoCard() {
        failOnWarning(/TypeError/)
        const page = createTemporaryObject(pageComponent, test,
                                           { microphoneStatus: "authorized", virtualMic: null, interpreter: null })
        compare(findChild(page, "desktop.audio.virtualMic.status"), null)
        compare(child(page, "virtualMicCardLoader").visible, false)
        verify(child(page, "desktop.audio.micStatus").visible)
    }

    function test_tabReachesEveryControlWithItsFocusShown() {
        fixtures.setMicrophone("denied")
        fixtures.setSystemAudio("denied")
        const field = createTemporaryObject(fieldComponent, test)
        const page = make()
        field.forceActiveFocus()
        // The test button is off while no driver is installed.
        const order = ["desktop.audio.virtualMic.remove", "desktop.audio.virtualMic.install",
                       "desktop.audio.originalLevel", "desktop.audio.micOpen", "desktop.audio.systemOpen"]
        const remove = child(page, "desktop.audio.virtualMic.remove")
        for (const id of order) {
            if (id === "desktop.audio.virtualMic.remove" && !remove.enabled)
                continue
            keyClick(Qt.Key_Tab)
            const control = child(page, id)
            verify(control.activeFocus, id + " takes the focus")
            const ring = findChild(control, "focusRing")
            if (ring)
                compare(ring.opacity, 1, id + " shows its focus")
            else
                verify(control.isFocused, id + " shows its focus")
        }
    }
}
