import QtQuick
import QtTest
import QuorFeatures.VirtualMic
import QuorDesign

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
        id: driverComponent
        QtObject {
            property string stateName: "notInstalled"
            property int installedVersion: 0
            property int bundledVersion: 3
            property string appVersion: "2.4.0"
            property bool isTestPlaying: false
            property string promptKind: ""
            property int promptInstalled: 0
            property string failedPackage: ""
            property var calls: []
            function install() { calls = calls.concat(["install"]) }
            function uninstall() { calls = calls.concat(["uninstall"]) }
            function requestTestPlayback() { calls = calls.concat(["test"]) }
            function dismissPrompt() { calls = calls.concat(["dismiss"]); promptKind = "" }
            function confirmPrompt() { calls = calls.concat(["confirm"]); promptKind = "" }
        }
    }
    Component {
        id: interpreterComponent
        QtObject {
            property bool isEnabled: false
            property string originalLevel: "reduced"
            property var levels: []
            function requestOriginalLevel(id) { levels = levels.concat([id]) }
        }
    }
    Component {
        id: sessionComponent
        QtObject { property string stateName: "idle" }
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
            required property var driver
            VirtualMicPrompt { id: dialog; virtualMic: driver }
        }
    }

    Component {
        id: toastComponent
        VirtualMicFailureToast { width: 800; height: 400 }
    }

    function make(driverProps, interpreterProps, sessionProps) {
        const driver = createTemporaryObject(driverComponent, testCase, driverProps || {})
        const interpreter = createTemporaryObject(interpreterComponent, testCase,
                                                  interpreterProps || {})
        const session = createTemporaryObject(sessionComponent, testCase, sessionProps || {})
        const card = createTemporaryObject(cardComponent, testCase, {
            virtualMic: driver, interpreter: interpreter, session: session })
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
        const card = make({ stateName: data.state, installedVersion: data.version })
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
        const card = make({ stateName: "installed", installedVersion: 3 })
        const test = child(card, "desktop.audio.virtualMic.test")
        compare(test.text, "desktop.audio.virtualMic.test")
        card.virtualMic.isTestPlaying = true
        compare(test.text, "desktop.audio.virtualMic.playing")
        verify(!test.enabled)
    }

    function test_removalIsLockedWhileInterpretingARunningSession_data() {
        return ["live", "paused", "reconnecting", "preparing", "connecting", "rotating", "idle",
                "stopping", "ended", "failed"].map(s => ({ tag: s, state: s,
                    locked: ["live", "paused", "reconnecting", "preparing", "connecting",
                             "rotating"].indexOf(s) >= 0 }))
    }

    function test_removalIsLockedWhileInterpretingARunningSession(data) {
        const card = make({ stateName: "outdated", installedVersion: 2 }, { isEnabled: true },
                          { stateName: data.state })
        compare(child(card, "desktop.audio.virtualMic.remove").enabled, !data.locked)
        compare(child(card, "desktop.audio.virtualMic.hint").text.indexOf(
                    "desktop.audio.virtualMic.hint.removeLocked") === 0, data.locked)
        card.interpreter.isEnabled = false
        verify(child(card, "desktop.audio.virtualMic.remove").enabled)
    }

    function test_buttonsCallTheModels() {
        const card = make({ stateName: "installed", installedVersion: 3 })
        mouseClick(child(card, "desktop.audio.virtualMic.test"))
        mouseClick(child(card, "desktop.audio.virtualMic.remove"))
        card.virtualMic.stateName = "notInstalled"
        mouseClick(child(card, "desktop.audio.virtualMic.install"))
        card.virtualMic.stateName = "outdated"
        mouseClick(child(card, "desktop.audio.virtualMic.update"))
        compare(card.virtualMic.calls, ["test", "uninstall", "install", "install"])
        card.chooseLevel("muted")
        card.chooseLevel("loud")
        compare(card.interpreter.levels, ["muted"])
        compare(child(card, "desktop.audio.originalLevel").selectedID, "reduced")
        card.interpreter.originalLevel = "muted"
        compare(child(card, "desktop.audio.originalLevel").selectedID, "muted")
    }

    function test_promptAsksOnceAndEveryCloseDismisses() {
        const driver = createTemporaryObject(driverComponent, testCase,
                                             { promptKind: "update", promptInstalled: 2 })
        const host = createTemporaryObject(promptComponent, testCase, { driver: driver })
        const dialog = host.dialog
        verify(dialog.isPresented)
        compare(dialog.title, "desktop.prompt.virtualMic.update.title")
        compare(dialog.message, "desktop.prompt.virtualMic.update.body %1$@ %2$lld %3$lld[2.4.0,2,3]")
        compare(dialog.confirm, "desktop.prompt.virtualMic.confirm.update")
        compare(dialog.cancel, "desktop.prompt.virtualMic.later")
        dialog.dismiss()
        verify(!dialog.isPresented)
        compare(driver.calls, ["dismiss"])
        driver.promptKind = "install"
        verify(dialog.isPresented)
        compare(dialog.title, "desktop.prompt.virtualMic.install.title")
        dialog.activateConfirm()
        verify(!dialog.isPresented)
        compare(driver.calls, ["dismiss", "confirm"])
    }

    // A package that could not be started is told in the card and, once per failure, over the
    // window; a started one takes both back.
    function test_aPackageThatCouldNotStartIsShown() {
        const card = make({ stateName: "notInstalled" })
        const toast = createTemporaryObject(toastComponent, testCase, { virtualMic: card.virtualMic })
        const hint = child(card, "desktop.audio.virtualMic.hint")
        verify(!toast.toast.showing)
        card.virtualMic.failedPackage = "install"
        compare(hint.text, "desktop.audio.virtualMic.hint desktop.audio.virtualMic.hint.installFailed")
        verify(toast.toast.showing)
        compare(toast.toast.message, "desktop.audio.virtualMic.hint.installFailed")
        verify(findChild(toast, "desktop.virtualMic.failure").visible)
        card.virtualMic.failedPackage = "uninstall"
        compare(hint.text, "desktop.audio.virtualMic.hint desktop.audio.virtualMic.hint.removeFailed")
        compare(toast.toast.message, "desktop.audio.virtualMic.hint.removeFailed")
        card.virtualMic.failedPackage = ""
        compare(hint.text, "desktop.audio.virtualMic.hint")
        verify(!toast.toast.showing)
    }
}
