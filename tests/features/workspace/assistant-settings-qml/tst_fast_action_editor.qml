import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

TestCase {
    id: testCase
    name: "FastActionEditor"
    when: windowShown
    visible: true
    width: 600
    height: 700

    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    readonly property var builtIn: ({ id: "translate-my", icon: "translate", name: "Translate to {my_language}",
                                      prompt: "Translate {{input}}", enabled: false, libraryId: null })

    Component {
        id: editorComponent
        FastActionEditor { width: 500; height: 640 }
    }
    SignalSpy { id: saveSpy; signalName: "saveRequested" }
    SignalSpy { id: cancelSpy; signalName: "cancelRequested" }

    function make(props) {
        const editor = createTemporaryObject(editorComponent, testCase, props)
        verify(editor)
        saveSpy.clear()
        saveSpy.target = editor
        cancelSpy.clear()
        cancelSpy.target = editor
        return editor
    }
    function pair() { return String.fromCodePoint(0x1F600) }

    function test_addingStartsEmptyWithTheQuizIcon() {
        const editor = make()
        compare(findChild(editor, "editorTitle").text, testSetup.text("desktop.ai.editor.add"))
        compare(editor.name, "")
        compare(editor.prompt, "")
        compare(editor.icon, "quiz")
        verify(findChild(editor, "iconCell.quiz").selected)
        verify(!editor.saveButton.enabled)
    }

    function test_blankTextsKeepSaveOff_data() {
        return [
            { tag: "spaces", name: "   ", prompt: "p", can: false },
            { tag: "tabs and newlines", name: "n", prompt: "\t\n\r", can: false },
            { tag: "no-break spaces", name: "\u00a0\u3000", prompt: "p", can: false },
            { tag: "one character each", name: " x ", prompt: "y", can: true },
        ]
    }
    function test_blankTextsKeepSaveOff(data) {
        const editor = make()
        editor.nameField.text = data.name
        editor.promptField.text = data.prompt
        compare(editor.saveButton.enabled, data.can)
    }

    // Typing at the cap: a character past it is dropped, and a pair that would end at unit 257
    // is dropped whole, keeping 255 units.
    function test_theNameStaysWithinItsCapWhileTyping() {
        const editor = make()
        editor.nameField.forceActiveFocus()
        editor.nameField.text = "a".repeat(255)
        editor.nameField.cursorPosition = 255
        keyClick(Qt.Key_B)
        compare(editor.name.length, 256)
        keyClick(Qt.Key_C)
        compare(editor.name.length, 256)
        compare(editor.name.slice(-1), "b")

        editor.nameField.text = "a".repeat(255)
        editor.nameField.insert(255, pair())
        compare(editor.name, "a".repeat(255))

        editor.nameField.text = "a".repeat(254)
        editor.nameField.insert(254, pair())
        compare(editor.name.length, 256, "a pair that fits stays")
        compare(editor.name.codePointAt(254), 0x1F600)
    }

    function test_pastedTextsAreCut_data() {
        return [
            { tag: "name", field: "nameField", length: 300, cap: 256 },
            { tag: "prompt", field: "promptField", length: 40000, cap: 32000 },
        ]
    }
    function test_pastedTextsAreCut(data) {
        const editor = make()
        editor[data.field].text = "x".repeat(data.length)
        compare(editor[data.field].length, data.cap)
    }

    function test_aStoredNameOverTheCapStaysUntilEdited() {
        const longAction = { id: "c1", icon: "chat", name: "n".repeat(300), prompt: "p", enabled: true }
        const editor = make({ original: longAction, displayName: longAction.name })
        compare(editor.name.length, 300)
        editor.nameField.forceActiveFocus()
        editor.nameField.cursorPosition = 300
        keyClick(Qt.Key_Z)
        compare(editor.name.length, 256)
    }

    function test_savingABuiltInKeepsItsStoredNameUnlessRenamed_data() {
        return [
            { tag: "untouched", typed: null, expected: "Translate to {my_language}" },
            { tag: "spaces around", typed: "  Translate to Vietnamese ", expected: "Translate to {my_language}" },
            { tag: "renamed", typed: "To Vietnamese", expected: "To Vietnamese" },
        ]
    }
    function test_savingABuiltInKeepsItsStoredNameUnlessRenamed(data) {
        const editor = make({ original: builtIn, displayName: "Translate to Vietnamese" })
        compare(findChild(editor, "editorTitle").text, testSetup.text("desktop.ai.editor.edit"))
        compare(editor.name, "Translate to Vietnamese")
        verify(findChild(editor, "iconCell.translate").selected)
        if (data.typed !== null)
            editor.nameField.text = data.typed
        mouseClick(editor.saveButton)
        compare(saveSpy.count, 1)
        const saved = saveSpy.signalArguments[0][0]
        compare(saved.name, data.expected)
        compare(saved.id, "translate-my")
        compare(saved.enabled, false)
        compare(saved.icon, "translate")
    }

    // The prompt shows four to eight lines, wraps, and scrolls to the caret as it moves or types.
    function test_thePromptBoxShowsSeveralLinesAndFollowsTheCaret() {
        const editor = make()
        const box = findChild(editor, "promptBox")
        const field = editor.promptField
        const line = box.lineHeight
        const shown = () => box.height - 20
        field.forceActiveFocus()
        keyClick("a")
        keyClick(Qt.Key_Return)
        keyClick("b")
        keyClick(Qt.Key_Return)
        keyClick("c")
        compare(editor.prompt.split("\n").length, 3)
        tryVerify(() => field.height >= 3 * line, 1000, "three lines are drawn: " + field.height)
        tryVerify(() => shown() >= 4 * line - 1, 1000, "at least four lines: " + box.height)

        // Thirteen lines and a long one that wraps: eight are shown, the rest scroll.
        field.text = Array.from({ length: 13 }, (_, i) => "line " + (i + 1)).join("\n")
                     + "\n" + "wrapping words ".repeat(40)
        tryVerify(() => field.height > 16 * line, 1000, "every line is laid out: " + field.height)
        tryVerify(() => Math.abs(shown() - 8 * line) <= 1, 1000, "eight lines: " + box.height)
        const flick = field.parent.parent
        field.cursorPosition = 0
        compare(flick.contentY, 0)
        keySequence("ctrl+end")
        const caretShown = () => {
            const r = field.cursorRectangle
            return r.y >= flick.contentY - 0.5 && r.y + r.height <= flick.contentY + flick.height + 0.5
        }
        tryVerify(() => flick.contentY > 0 && caretShown(), 1000, "the end scrolls into view")
        keyClick("z")
        verify(editor.prompt.endsWith("z"))
        verify(caretShown(), "what is typed stays in view")
        keySequence("ctrl+home")
        tryCompare(flick, "contentY", 0)
    }

    function test_aNewActionHasNoIdAndStartsOn() {
        const editor = make()
        editor.nameField.text = "Mine"
        editor.promptField.text = "Do {{input}}"
        mouseClick(findChild(editor, "iconCell.school"))
        compare(editor.icon, "school")
        mouseClick(findChild(editor, "iconCell.school"))
        compare(editor.icon, "school", "choosing the chosen cell changes nothing")
        mouseClick(editor.saveButton)
        const saved = saveSpy.signalArguments[0][0]
        compare(saved.id, "")
        compare(saved.enabled, true)
        compare(saved.libraryId, undefined)
        compare(saved.icon, "school")
    }

    function test_anUnknownIconSelectsNoCellAndIsKept() {
        const odd = { id: "c1", icon: "rocket", name: "Odd", prompt: "p", enabled: true, libraryId: 5 }
        const editor = make({ original: odd, displayName: "Odd" })
        for (const entry of FastActionViewRules.icons)
            verify(!findChild(editor, "iconCell." + entry.key).selected, entry.key)
        mouseClick(editor.saveButton)
        compare(saveSpy.signalArguments[0][0].icon, "rocket")
        compare(saveSpy.signalArguments[0][0].libraryId, 5)
    }

    // Return in a field never saves; on a focused button it acts as Space does.
    function test_escapeCancelsAndReturnSavesOnlyOnTheFocusedSave() {
        const editor = make({ original: builtIn, displayName: "Translate" })
        editor.nameField.forceActiveFocus()
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(saveSpy.count, 0)
        compare(cancelSpy.count, 0)
        editor.saveButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(saveSpy.count, 1)
        editor.cancelButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Enter)
        compare(cancelSpy.count, 1)
        const cell = findChild(editor, "iconCell.edit_note")
        cell.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(editor.icon, "edit_note")
        saveSpy.clear()
        cancelSpy.clear()
        keyClick(Qt.Key_Escape)
        compare(cancelSpy.count, 1)
        editor.promptField.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(cancelSpy.count, 2, "the prompt field lets Escape through")
        compare(saveSpy.count, 0)
    }

    // A cell is named by what it shows, not by the key it stores.
    function test_iconCellsAreNamedByWhatTheyShow() {
        const editor = make()
        compare(findChild(editor, "iconCell.edit_note").Accessible.name,
                testSetup.text("desktop.ai.editor.iconOption %@",
                               [testSetup.text("desktop.ai.icon.edit_note")]))
        const names = FastActionViewRules.icons.map(
            (icon) => findChild(editor, "iconCell." + icon.key).Accessible.name)
        for (let i = 0; i < names.length; ++i) {
            verify(!/[_.]/.test(names[i]) && !names[i].includes(FastActionViewRules.icons[i].key),
                   names[i])
            compare(names.indexOf(names[i]), i, "two cells are named " + names[i])
        }
        compare(findChild(editor, "placeholderRow").Accessible.name, testSetup.text("desktop.ai.tokenHint"))
    }
}
