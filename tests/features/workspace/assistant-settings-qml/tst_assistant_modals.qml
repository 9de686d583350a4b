import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

TestCase {
    id: testCase
    name: "AssistantSettingsModals"
    when: windowShown
    visible: true
    width: 1100
    height: 760

    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: harnessComponent
        AssistantSettingsHarness {}
    }

    function make(size) {
        const model = testSetup.makeModel()
        const harness = createTemporaryObject(harnessComponent, testCase,
                                              Object.assign({ model: model }, size ?? {}))
        verify(harness)
        return harness
    }
    function shown(harness) { return harness.modals.shownDialog }
    function content(harness) { return shown(harness) ? shown(harness).contentItem : null }
    function inside(item, container) {
        for (let p = item; p; p = p.parent)
            if (p === container)
                return true
        return false
    }

    // A focus ring drawn for the item: its own, or one beside it in a box around it.
    function ringShown(item) {
        for (let p = item, level = 0; p && level < 4; p = p.parent, ++level) {
            for (let i = 0; i < p.children.length; ++i) {
                const child = p.children[i]
                if (child.objectName === "focusRing" && child.opacity > 0)
                    return true
            }
        }
        return false
    }

    function init() {
        testSetup.setActions([{ id: "mine", icon: "chat", name: "Mine", prompt: "Do it", enabled: true }])
        testSetup.holdLibrary()
    }

    // Escape closes each dialog, and the button that opened it has the focus again.
    function test_escapeClosesAndGivesTheFocusBack_data() {
        return [
            { tag: "editor", button: "addButton", kind: "editor" },
            { tag: "library", button: "libraryButton", kind: "library" },
        ]
    }
    function test_escapeClosesAndGivesTheFocusBack(data) {
        const harness = make()
        const button = harness.page[data.button]
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(harness.dialog.kind, data.kind)
        verify(shown(harness))
        verify(!button.activeFocus)
        verify(inside(testCase.Window.activeFocusItem, shown(harness)), "the dialog has the keys")
        // On its first control, drawn, not on the dialog itself.
        tryVerify(() => testCase.Window.activeFocusItem.activeFocusOnTab)
        verify(ringShown(testCase.Window.activeFocusItem) || testCase.Window.activeFocusItem.cursorPosition !== undefined,
               "no ring on " + testCase.Window.activeFocusItem.objectName)
        keyClick(Qt.Key_Escape)
        compare(harness.dialog.kind, "")
        verify(!shown(harness))
        tryVerify(() => button.activeFocus)
        verify(findChild(button, "focusRing").opacity > 0)
    }

    function test_tabStaysInsideTheDialogWithAVisibleRing_data() {
        return [ { tag: "editor", kind: "editor" }, { tag: "library", kind: "library" } ]
    }
    function test_tabStaysInsideTheDialogWithAVisibleRing(data) {
        testSetup.answerLibrary(200, JSON.stringify({ actions: [
            { id: 1, icon: "chat", name: "One", description: "d", prompt: "p", usageCount: 0 }] }))
        const harness = make()
        if (data.kind === "editor")
            harness.dialog.openEditor(harness.model.actions[0])
        else
            harness.dialog.openLibrary()
        const card = shown(harness).card
        if (data.kind === "library")
            tryCompare(content(harness), "state_", "list", 5000)
        const seen = []
        for (let i = 0; i < 20; ++i) {
            keyClick(Qt.Key_Tab)
            const item = testCase.Window.activeFocusItem
            verify(inside(item, card), "step " + i + " stays in the card")
            verify(ringShown(item), "a ring at step " + i + " on " + item.objectName)
            if (seen.indexOf(item) < 0)
                seen.push(item)
        }
        // Editor: name, 10 icons, prompt, cancel, save; library: add, close.
        compare(seen.length, data.kind === "editor" ? 14 : 2)
    }

    function test_theEditorClosesOnlyWhenTheModelTakesTheAction() {
        const harness = make()
        harness.dialog.openEditor(harness.model.actions[0])
        const editor = content(harness)
        compare(editor.name, "Mine")
        editor.nameField.text = "   "
        editor.save()
        compare(harness.dialog.kind, "editor", "Save is off for a blank name")
        editor.nameField.text = "Renamed"
        mouseClick(editor.saveButton)
        compare(harness.dialog.kind, "")
        compare(harness.page.rowRepeater.itemAt(0).displayName, "Renamed")
    }

    function test_aNewActionOnAFullListLeavesTheEditorOpen() {
        testSetup.fillActions(50)
        const harness = make()
        harness.dialog.openEditor()
        const editor = content(harness)
        editor.nameField.text = "One more"
        editor.promptField.text = "Prompt"
        mouseClick(editor.saveButton)
        compare(harness.dialog.kind, "editor")
        compare(harness.model.count, 50)
        compare(content(harness).name, "One more", "the input stays")
    }

    function test_theBackdropTakesClicksAndDoesNothing() {
        const harness = make()
        mouseClick(harness.page.addButton)
        compare(harness.dialog.kind, "editor")
        mouseClick(harness, 10, 10)
        compare(harness.dialog.kind, "editor")
        harness.dialog.clear()
        mouseClick(harness.page.libraryButton)
        compare(harness.dialog.kind, "library", "with no dialog, clicks reach the page")
    }

    function test_theCardIsCentredAndCapped_data() {
        return [
            { tag: "minimum window", width: 804, height: 700, cardWidth: 560, maxHeight: 660 },
            { tag: "narrow", width: 500, height: 760, cardWidth: 460, maxHeight: 720 },
            { tag: "short", width: 1100, height: 400, cardWidth: 560, maxHeight: 360 },
        ]
    }
    function test_theCardIsCentredAndCapped(data) {
        const harness = make({ width: data.width, height: data.height })
        harness.dialog.openEditor()
        const chrome = shown(harness)
        const card = chrome.card
        compare(card.width, data.cardWidth)
        verify(card.height <= data.maxHeight)
        compare(card.x, (data.width - card.width) / 2)
        compare(chrome.cappedLayout.maxHeight, data.maxHeight)
        const editor = content(harness)
        compare(editor.width, card.width - 56)
        if (editor.implicitHeight + 56 > data.maxHeight)
            compare(card.height, data.maxHeight)
        else
            compare(card.height, editor.implicitHeight + 56)
    }

    function test_openingTheLibraryLoadsIt() {
        const before = testSetup.libraryRequests()
        const harness = make()
        harness.dialog.openLibrary()
        // The server counts every request it has seen, and one an earlier test made may still be
        // arriving: what matters is that opening asked.
        tryVerify(() => testSetup.libraryRequests() > before, 5000)
        compare(content(harness).AccessibilityID.id, "desktop.ai.library.sheet")
        keyClick(Qt.Key_Escape)
        compare(harness.dialog.kind, "")
    }
}
