import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

// The composer over stand-in panel and chat models: when it sends, the keys of its field, the
// draft's cap, the model picker's options, the stop button and the locked card.
Item {
    id: window
    width: 420
    height: 260

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: chatComponent
        QtObject {
            property string draft: ""
            property bool canSend: true
            property string streamingConversationID: ""
            property string modelChoice: ""
            property int stops: 0
            property var picked: []
            function startStop() { ++stops }
            function selectModel(id) { picked = picked.concat([id]) }
        }
    }

    Component {
        id: panelComponent
        QtObject {
            property QtObject account: QtObject { property bool hasPendingDeletion: false }
            property var focus: null
            property int sends: 0
            function startSend() { ++sends }
        }
    }

    Component {
        id: composerComponent
        AssistantComposer {
            y: 10
            width: 400
        }
    }

    TestCase {
        id: testCase
        name: "AssistantComposer"
        when: windowShown

        function make(chatProperties, composerProperties) {
            const chat = createTemporaryObject(chatComponent, testCase, chatProperties || {})
            const panel = createTemporaryObject(panelComponent, testCase)
            const properties = Object.assign({ chat: chat, panel: panel }, composerProperties || {})
            const composer = createTemporaryObject(composerComponent, window, properties)
            waitForRendering(composer)
            return { chat: chat, panel: panel, composer: composer }
        }

        function child(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = child(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function focusField(composer) {
            composer.textField.forceActiveFocus()
            verify(composer.textField.activeFocus)
        }

        function test_returnSendsOnlyWhatCanBeSent_data() {
            return [
                { tag: "question", draft: "What did she say?", canSend: true, sends: 1 },
                { tag: "blank", draft: "  \n \n", canSend: true, sends: 0 },
                { tag: "empty", draft: "", canSend: true, sends: 0 },
                { tag: "in flight", draft: "Again?", canSend: false, sends: 0 },
            ]
        }

        function test_returnSendsOnlyWhatCanBeSent(data) {
            const t = make({ draft: data.draft, canSend: data.canSend })
            const shape = child(t.composer, "sendShape")
            compare(t.composer.sendButton.enabled, data.sends > 0)
            compare(shape.color, data.sends > 0 ? IceColor.accent : IceColor.line)
            focusField(t.composer)
            keyClick(Qt.Key_Return)
            compare(t.panel.sends, data.sends)
            // Return never breaks a line by itself, and the composer clears nothing.
            compare(t.chat.draft, data.draft)
            mouseClick(t.composer.sendButton)
            compare(t.panel.sends, data.sends * 2)
        }

        function test_shiftReturnAppendsAtTheEnd() {
            const t = make({ draft: "first second" })
            focusField(t.composer)
            t.composer.textField.cursorPosition = 5
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            compare(t.chat.draft, "first second\n")
            keyClick(Qt.Key_Return, Qt.ShiftModifier | Qt.ControlModifier)
            compare(t.chat.draft, "first second\n\n")
            compare(t.panel.sends, 0)
        }

        function test_draftIsCappedWhenItChanges_data() {
            const high = "\uD83D"
            return [
                { tag: "pasted 40000", draft: "a".repeat(40000), length: 32000 },
                { tag: "exactly 32000", draft: "a".repeat(32000), length: 32000 },
                { tag: "32001", draft: "a".repeat(32001), length: 32000 },
                { tag: "pair across the cut", draft: "a".repeat(31999) + high + "\uDE00",
                  length: 31999 },
            ]
        }

        function test_draftIsCappedWhenItChanges(data) {
            const t = make({})
            t.chat.draft = data.draft
            compare(t.chat.draft.length, data.length)
            compare(t.composer.textField.text.length, data.length)
            // Typing into the field goes through the cap too.
            t.chat.draft = "a".repeat(32000)
            focusField(t.composer)
            t.composer.textField.cursorPosition = 32000
            keyClick(Qt.Key_B)
            compare(t.chat.draft.length, 32000)
        }

        function test_overlongDraftIsLeftUntilItChanges() {
            const t = make({ draft: "a".repeat(32005) })
            compare(t.chat.draft.length, 32005)
        }

        function test_tabAndFocusTargets() {
            const t = make({ draft: "Hi" })
            t.composer.focusField = "composer"
            verify(t.composer.textField.activeFocus)
            keyClick(Qt.Key_Tab)
            compare(t.composer.focusField, "send")
            verify(t.composer.sendButton.activeFocus)
            verify(child(t.composer, "focusRing").opacity > 0)
            keyClick(Qt.Key_Space)
            compare(t.panel.sends, 1)
            t.composer.focusField = "composer"
            verify(t.composer.textField.activeFocus)
            compare(t.chat.draft, "Hi")
            // With nothing to send the button cannot take focus, and the target says so.
            t.chat.draft = " "
            keyClick(Qt.Key_Tab)
            verify(t.composer.textField.activeFocus)
            compare(t.composer.focusField, "composer")
        }

        function test_stopStandsInWhileAnAnswerStreams() {
            const t = make({ draft: "Next?", canSend: false, streamingConversationID: "c1" })
            const button = t.composer.sendButton
            verify(button.isStop)
            verify(button.enabled)
            compare(button.objectName, "desktop.assistant.stop")
            compare(t.composer.textField.objectName, "desktop.assistant.composer")
            compare(button.Accessible.name, testLocalizer.text("desktop.assistant.stop"))
            verify(child(t.composer, "stopGlyph").visible)
            focusField(t.composer)
            keyClick(Qt.Key_Return)
            compare(t.panel.sends, 0)
            keyClick(Qt.Key_Tab)
            verify(button.activeFocus)
            keyClick(Qt.Key_Return)
            compare(t.chat.stops, 1)
            // The answer ended: the same button sends again and a late stop does nothing.
            t.chat.streamingConversationID = ""
            t.chat.canSend = true
            verify(!button.isStop)
            verify(button.activeFocus)
            compare(button.Accessible.name, testLocalizer.text("desktop.assistant.send"))
            compare(button.objectName, "desktop.assistant.send")
            t.composer.stop()
            compare(t.chat.stops, 1)
        }

        function test_modelOptions_data() {
            return [
                { tag: "nothing", available: [], choice: "",
                  options: [{ id: "\u2014", title: "\u2014" }], shown: "\u2014" },
                { tag: "saved only", available: [], choice: "vendor/model-a",
                  options: [{ id: "vendor/model-a", title: "model-a" }], shown: "model-a" },
                { tag: "available", available: ["v/one", "two", "a/b/three"], choice: "two",
                  options: [{ id: "v/one", title: "one" }, { id: "two", title: "two" },
                            { id: "a/b/three", title: "three" }], shown: "two" },
            ]
        }

        function test_modelOptions(data) {
            const t = make({ modelChoice: data.choice }, { availableModels: data.available })
            compare(t.composer.modelOptions.length, data.options.length)
            for (let i = 0; i < data.options.length; ++i) {
                compare(t.composer.modelOptions[i].id, data.options[i].id)
                compare(t.composer.modelOptions[i].title, data.options[i].title)
            }
            compare(t.composer.modelPicker.logic.title, data.shown)
            // Picking what is already chosen changes nothing; another model is saved.
            const current = t.composer.modelPicker.logic.selectedIndex
            t.composer.modelPicker.pick(current)
            compare(t.chat.picked.length, 0)
            if (data.options.length > 1) {
                t.composer.modelPicker.pick(0)
                compare(t.chat.picked, [data.options[0].id])
            }
        }

        function test_pendingDeletionLocksTheCard() {
            const t = make({ draft: "Still here?" })
            compare(t.composer.textField.Accessible.name, testLocalizer.text("desktop.assistant.ask"))
            t.panel.account.hasPendingDeletion = true
            compare(t.composer.opacity, 0.6)
            verify(!t.composer.enabled)
            verify(!t.composer.canSubmit)
            compare(t.composer.textField.Accessible.name,
                    testLocalizer.text("desktop.assistant.composerLocked"))
            mouseClick(t.composer.sendButton)
            t.composer.submit()
            compare(t.panel.sends, 0)
            t.panel.account.hasPendingDeletion = false
            compare(t.composer.opacity, 1)
            t.composer.submit()
            compare(t.panel.sends, 1)
        }

        function test_fieldGrowsToSixLines() {
            const t = make({})
            const scroll = child(t.composer, "fieldScroll")
            const oneLine = scroll.height
            verify(oneLine >= 60)
            t.chat.draft = "1\n2\n3\n4\n5\n6"
            tryVerify(() => scroll.height > oneLine)
            waitForRendering(t.composer)
            const six = scroll.height
            t.chat.draft = "1\n2\n3\n4\n5\n6\n7\n8\n9"
            waitForRendering(t.composer)
            compare(scroll.height, six)
            compare(t.composer.textField.lineCount, 9)
        }

        // Pictures for a look by eye: QUOR_SHOT_DIR=/tmp/shots under xvfb-run.
        function test_zz_shots() {
            if (testShotDir === "")
                skip("no QUOR_SHOT_DIR")
            const cases = [
                { chat: {}, file: "composer-empty" },
                { chat: { draft: "What did she mean by the second point?",
                          modelChoice: "vendor/model-a" }, file: "composer-ready" },
                { chat: { draft: "More?", canSend: false, streamingConversationID: "c1" },
                  file: "composer-streaming" },
                { chat: { draft: "1\n2\n3\n4\n5\n6\n7\n8" }, file: "composer-long" },
            ]
            for (const c of cases) {
                const t = make(c.chat)
                waitForRendering(t.composer)
                grabImage(t.composer).save(testShotDir + "/" + c.file + ".png")
                t.composer.destroy()
                wait(0)
            }
            const locked = make({ draft: "Locked" })
            locked.panel.account.hasPendingDeletion = true
            waitForRendering(locked.composer)
            grabImage(locked.composer).save(testShotDir + "/composer-locked.png")
        }
    }
}
