import QtQuick
import QtTest
import QuorFeatures.VirtualMic
import QuorDesign

// The driver's card, prompt and failure toast over real virtual-microphone and interpreter
// models (`testRig`) and a live session (`testSession`) whose state `testSetup` sets.
TestCase {
    id: testCase
    name: "VirtualMicCard"
    when: windowShown
    visible: true
    width: 900
    height: 400

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: texts }

    // Keys with their arguments, so a test sees what was filled in.
    QtObject {
        id: texts
        function text(key, args) {
            return args && args.length ? key + "[" + args.join(",") + "]" : key
        }
    }

    Component {
        id: cardComponent
        VirtualMicCard { width: 860 }
    }
    Component {
        id: promptComponent
        Item {
            width: 800
            height: 400
            property alias dialog: dialog
            VirtualMicPrompt { id: dialog; virtualMic: testRig.virtualMic }
        }
    }

    Component {
        id: toastComponent
        VirtualMicFailureToast { width: 800; height: 400 }
    }

    function init() {
        testRig.reset()
        testSetup.setSession("idle")
    }

    // The card over the driver in `driver`'s state, interpreting or not, in a session's state.
    function make(driver, interpreting, session) {
        testRig.setDriver(driver)
        testRig.setInterpreting(!!interpreting)
        testSetup.setSession(session || "idle")
        const card = createTemporaryObject(cardComponent, testCase, {
            virtualMic: testRig.virtualMic, interpreter: testRig.interpreter,
            session: testSession })
        verify(card)
        return card
    }

    function child(card, name) {
        const item = findChild(card, name)
        verify(item, name)
        return item
    }

    function test_statesOfTheDriver_data() {
        return [
            { tag: "not installed", state: "notInstalled", version: 0,
              pill: "desktop.audio.virtualMic.pill.notInstalled", tone: "unknown",
              install: true, update: false, test: false, remove: false,
              hint: "desktop.audio.virtualMic.hint" },
            { tag: "outdated", state: "outdated", version: 2,
              pill: "desktop.audio.virtualMic.pill.outdated", tone: "warning",
              install: false, update: true, test: false, remove: true,
              hint: "desktop.audio.virtualMic.hint desktop.audio.virtualMic.hint.outdated "
                    + "%1$@ %2$lld %3$lld[2.4.0,2,3]" },
            { tag: "needs restart", state: "needsRestart", version: 0,
              pill: "desktop.audio.virtualMic.pill.needsRestart", tone: "warning",
              install: true, update: false, test: false, remove: true,
              hint: "desktop.audio.virtualMic.hint desktop.audio.virtualMic.hint.needsRestart" },
            { tag: "installed", state: "installed", version: 3,
              pill: "desktop.audio.virtualMic.pill.installed %lld[3]", tone: "",
              install: false, update: false, test: true, remove: true,
              hint: "desktop.audio.virtualMic.hint" },
        ]
    }

    function test_statesOfTheDriver(data) {
        const card = make(data.state)
        compare(card.virtualMic.installedVersion, data.version)
        const status = child(card, "desktop.audio.virtualMic.status")
        compare(status.Accessible.name, data.pill)
        const pill = child(card, "statusPill")
        compare(pill.visible, data.state !== "installed")
        if (data.tone !== "")
            compare(pill.tone, data.tone)
        compare(child(card, "desktop.audio.virtualMic.install").visible, data.install)
        compare(child(card, "desktop.audio.virtualMic.update").visible, data.update)
        const test = child(card, "desktop.audio.virtualMic.test")
        const remove = child(card, "desktop.audio.virtualMic.remove")
        compare(test.enabled, data.test)
        compare(test.opacity, data.test ? 1.0 : 0.5)
        compare(remove.enabled, data.remove)
        compare(remove.opacity, data.remove ? 1.0 : 0.5)
        compare(child(card, "desktop.audio.virtualMic.hint").text, data.hint)
    }

    function test_aPlayingTestSwitchesItsTitleAndIsDisabled() {
        const card = make("installed")
        const test = child(card, "desktop.audio.virtualMic.test")
        compare(test.text, "desktop.audio.virtualMic.test")
        testRig.holdTest()
        mouseClick(test)
        compare(test.text, "desktop.audio.virtualMic.playing")
        verify(!test.enabled)
        testRig.release()
        tryCompare(test, "text", "desktop.audio.virtualMic.test")
        verify(test.enabled)
    }

    function test_removalIsLockedWhileInterpretingARunningSession_data() {
        return ["live", "paused", "reconnecting", "preparing", "connecting", "rotating", "idle",
                "stopping", "ended", "failed"].map(s => ({ tag: s, state: s,
                    locked: ["live", "paused", "reconnecting", "preparing", "connecting",
                             "rotating"].indexOf(s) >= 0 }))
    }

    function test_removalIsLockedWhileInterpretingARunningSession(data) {
        const card = make("outdated", true, data.state)
        compare(card.session.stateName, data.state)
        compare(child(card, "desktop.audio.virtualMic.remove").enabled, !data.locked)
        compare(child(card, "desktop.audio.virtualMic.hint").text.indexOf(
                    "desktop.audio.virtualMic.hint.removeLocked") === 0, data.locked)
        testRig.setInterpreting(false)
        verify(child(card, "desktop.audio.virtualMic.remove").enabled)
    }

    function test_buttonsCallTheModels() {
        const card = make("installed")
        testRig.holdTest()
        mouseClick(child(card, "desktop.audio.virtualMic.test"))
        verify(card.virtualMic.isTestPlaying)
        testRig.release()
        tryVerify(() => !card.virtualMic.isTestPlaying)
        mouseClick(child(card, "desktop.audio.virtualMic.remove"))
        testRig.setDriver("notInstalled")
        mouseClick(child(card, "desktop.audio.virtualMic.install"))
        testRig.setDriver("outdated")
        mouseClick(child(card, "desktop.audio.virtualMic.update"))
        compare(testRig.packages(), ["uninstall", "install", "install"])
        const level = child(card, "desktop.audio.originalLevel")
        compare(level.selectedID, "reduced")
        card.chooseLevel("muted")
        tryCompare(card.interpreter, "originalLevel", "muted")
        compare(level.selectedID, "muted")
        // Only the two levels the card offers are stored.
        card.chooseLevel("loud")
        wait(20)
        compare(card.interpreter.originalLevel, "muted")
    }

    function test_promptAsksOnceAndEveryCloseDismisses() {
        const driver = testRig.virtualMic
        testRig.setDriver("outdated")
        driver.requestPrompt()
        const host = createTemporaryObject(promptComponent, testCase)
        const dialog = host.dialog
        verify(dialog.isPresented)
        compare(dialog.title, "desktop.prompt.virtualMic.update.title")
        compare(dialog.message, "desktop.prompt.virtualMic.update.body %1$@ %2$lld %3$lld[2.4.0,2,3]")
        compare(dialog.confirm, "desktop.prompt.virtualMic.confirm.update")
        compare(dialog.cancel, "desktop.prompt.virtualMic.later")
        dialog.dismiss()
        verify(!dialog.isPresented)
        compare(driver.promptKind, "")
        compare(testRig.packages(), [])
        testRig.setDriver("notInstalled")
        driver.requestPrompt()
        verify(dialog.isPresented)
        compare(dialog.title, "desktop.prompt.virtualMic.install.title")
        dialog.activateConfirm()
        verify(!dialog.isPresented)
        compare(driver.promptKind, "")
        compare(testRig.packages(), ["install"])
    }

    // The first-launch prompt shows as it opens which button Return presses: Install, ringed;
    // Tab then Return on Later only dismisses.
    function test_thePromptOpensOnItsRingedInstallButton() {
        const driver = testRig.virtualMic
        testRig.setDriver("notInstalled")
        driver.requestPrompt()
        const host = createTemporaryObject(promptComponent, testCase)
        const dialog = host.dialog
        verify(dialog.isPresented)
        verify(dialog.confirmButton.activeFocus)
        verify(dialog.confirmButton.visualFocus)
        compare(findChild(dialog.confirmButton, "focusRing").opacity, 1)
        keyClick(Qt.Key_Tab)
        verify(dialog.cancelButton.visualFocus)
        keyClick(Qt.Key_Return)
        verify(!dialog.isPresented)
        compare(driver.promptKind, "")
        compare(testRig.packages(), [])
        driver.requestPrompt()
        verify(dialog.isPresented)
        verify(dialog.confirmButton.visualFocus)
        keyClick(Qt.Key_Enter)
        verify(!dialog.isPresented)
        compare(testRig.packages(), ["install"])
    }

    // A package that could not be started is told in the card and, once per failure, over the
    // window; a started one takes both back.
    function test_aPackageThatCouldNotStartIsShown() {
        const card = make("notInstalled")
        const toast = createTemporaryObject(toastComponent, testCase, { virtualMic: card.virtualMic })
        const hint = child(card, "desktop.audio.virtualMic.hint")
        verify(!toast.toast.showing)
        testRig.setPackagesStart(false)
        card.virtualMic.install()
        compare(hint.text, "desktop.audio.virtualMic.hint desktop.audio.virtualMic.hint.installFailed")
        verify(toast.toast.showing)
        compare(toast.toast.message, "desktop.audio.virtualMic.hint.installFailed")
        verify(findChild(toast, "desktop.virtualMic.failure").visible)
        card.virtualMic.uninstall()
        compare(hint.text, "desktop.audio.virtualMic.hint desktop.audio.virtualMic.hint.removeFailed")
        compare(toast.toast.message, "desktop.audio.virtualMic.hint.removeFailed")
        testRig.setPackagesStart(true)
        card.virtualMic.install()
        compare(hint.text, "desktop.audio.virtualMic.hint")
        verify(!toast.toast.showing)
    }

    // A package that did its part but needs the audio server restarted says so at once, in the
    // card and over the window, with what to do.
    function test_aPackageWaitingForARestartSaysSoAtOnce() {
        const card = make("notInstalled")
        const toast = createTemporaryObject(toastComponent, testCase, { virtualMic: card.virtualMic })
        const hint = child(card, "desktop.audio.virtualMic.hint")
        const status = child(card, "desktop.audio.virtualMic.status")
        card.virtualMic.install()
        testRig.finishPackage("needsRestart")
        compare(status.Accessible.name, "desktop.audio.virtualMic.pill.needsRestart")
        compare(hint.text, "desktop.audio.virtualMic.hint desktop.audio.virtualMic.hint.needsRestart")
        verify(toast.toast.showing)
        compare(toast.toast.message, "desktop.audio.virtualMic.hint.needsRestart")

        testRig.setDriver("installed")
        compare(status.Accessible.name, "desktop.audio.virtualMic.pill.installed %lld[3]")
        card.virtualMic.uninstall()
        testRig.finishPackage("needsRestart")
        // The device is still there until the restart, but its files are gone.
        compare(card.virtualMic.stateName, "installed")
        compare(status.Accessible.name, "desktop.audio.virtualMic.pill.needsRestart")
        verify(child(card, "statusPill").visible)
        compare(hint.text,
                "desktop.audio.virtualMic.hint desktop.audio.virtualMic.hint.removeNeedsRestart")
        verify(!child(card, "desktop.audio.virtualMic.remove").enabled)
        verify(child(card, "desktop.audio.virtualMic.install").visible)
        compare(toast.toast.message, "desktop.audio.virtualMic.hint.removeNeedsRestart")
        testRig.setDriver("notInstalled")
        compare(status.Accessible.name, "desktop.audio.virtualMic.pill.notInstalled")
        compare(hint.text, "desktop.audio.virtualMic.hint")
    }
}
