import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

// The composer over the real panel and chat models (testPanel): when it sends, the keys of its
// field, the draft's cap, the model picker's options, the stop button and the locked card.
Item {
    id: window
    width: 420
    height: 260

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: composerComponent
        AssistantComposer {
            y: 10
            width: 400
            panel: testPanel.panel
            chat: testPanel.chat
        }
    }

    TestCase {
        id: testCase
        name: "AssistantComposer"
        when: windowShown

        // Fresh models; `state` says what they hold before the composer is made: a draft, an
        // answer that streams, no signed-in user.
        function make(state, composerProperties) {
            state = state || {}
            testPanel.reset([], !state.signedOut)
            if (state.streams)
                testPanel.ask("Earlier?")
            if (state.draft !== undefined)
                testPanel.chat.draft = state.draft
            const composer = createTemporaryObject(composerComponent, window,
                                                   composerProperties || {})
            waitForRendering(composer)
            return { chat: testPanel.chat, panel: testPanel.panel, composer: composer }
        }

        // The questions the backend was sent, once the models finished what they started.
        function sent() {
            testPanel.settle()
            return testPanel.posts()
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
                { tag: "question", draft: "What did she say?", sends: 1 },
                { tag: "blank", draft: "  \n \n", sends: 0 },
                { tag: "empty", draft: "", sends: 0 },
                { tag: "signed out", draft: "Again?", signedOut: true, sends: 0 },
            ]
        }

        function test_returnSendsOnlyWhatCanBeSent(data) {
            for (const how of ["return", "click"]) {
                const t = make({ draft: data.draft, signedOut: data.signedOut })
                const shape = child(t.composer, "sendShape")
                compare(t.composer.sendButton.enabled, data.sends > 0)
                compare(shape.color, data.sends > 0 ? IceColor.accent : IceColor.line)
                focusField(t.composer)
                if (how === "return")
                    keyClick(Qt.Key_Return)
                else
                    mouseClick(t.composer.sendButton)
                compare(sent(), data.sends, how)
                // Return never breaks a line; what was not sent stays as it was.
                if (data.sends === 0)
                    compare(t.chat.draft, data.draft)
                t.composer.destroy()
            }
        }

        function test_shiftReturnAppendsAtTheEnd() {
            const t = make({ draft: "first second" })
            focusField(t.composer)
            t.composer.textField.cursorPosition = 5
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            compare(t.chat.draft, "first second\n")
            keyClick(Qt.Key_Return, Qt.ShiftModifier | Qt.ControlModifier)
            compare(t.chat.draft, "first second\n\n")
            compare(sent(), 0)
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

        // Tab, and Ctrl+Tab as in any text area, leaves the field for the model picker and then
        // the send button; Shift+Tab (and Ctrl+Shift+Tab from the field) goes back. Nothing is
        // typed into the draft on the way.
        function test_tabAndFocusTargets_data() {
            return [
                { tag: "tab", modifiers: Qt.NoModifier },
                { tag: "ctrl+tab", modifiers: Qt.ControlModifier },
            ]
        }
        function test_tabAndFocusTargets(data) {
            const t = make({ draft: "Hi" })
            t.composer.focusField = "composer"
            verify(t.composer.textField.activeFocus)
            keyClick(Qt.Key_Tab, data.modifiers)
            verify(t.composer.modelPicker.activeFocus)
            compare(t.composer.focusField, "")
            keyClick(Qt.Key_Tab)
            compare(t.composer.focusField, "send")
            verify(t.composer.sendButton.activeFocus)
            verify(child(t.composer, "focusRing").opacity > 0)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(t.composer.modelPicker.activeFocus)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(t.composer.textField.activeFocus)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier | data.modifiers)
            verify(!t.composer.textField.activeFocus)
            compare(t.chat.draft, "Hi")
            t.composer.focusField = "send"
            keyClick(Qt.Key_Space)
            compare(sent(), 1)
            t.composer.focusField = "composer"
            verify(t.composer.textField.activeFocus)
        }

        // With nothing to send the button takes no keyboard: Tab goes on past it (here, round
        // to the field, the only other control), and types nothing.
        function test_tabLeavesTheFieldWithNothingToSend() {
            const t = make({ draft: "" })
            t.composer.focusField = "composer"
            keyClick(Qt.Key_Tab)
            verify(t.composer.modelPicker.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(!t.composer.sendButton.activeFocus)
            verify(t.composer.textField.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(t.composer.modelPicker.activeFocus)
            compare(t.chat.draft, "")
        }

        function test_stopStandsInWhileAnAnswerStreams() {
            const t = make({ streams: true, draft: "Next?" })
            verify(t.chat.streamingConversationID !== "")
            const button = t.composer.sendButton
            verify(button.isStop)
            verify(button.enabled)
            compare(button.objectName, "desktop.assistant.stop")
            compare(t.composer.textField.objectName, "desktop.assistant.composer")
            compare(button.Accessible.name, testLocalizer.text("desktop.assistant.stop"))
            verify(child(t.composer, "stopGlyph").visible)
            focusField(t.composer)
            keyClick(Qt.Key_Return)
            compare(sent(), 1)
            keyClick(Qt.Key_Tab)
            verify(t.composer.modelPicker.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(button.activeFocus)
            keyClick(Qt.Key_Return)
            // The answer ended as stopped: the same button sends again and a late stop does
            // nothing.
            tryCompare(t.chat, "streamingConversationID", "")
            testPanel.settle()
            verify(t.chat.canSend)
            verify(!button.isStop)
            verify(button.activeFocus)
            compare(button.Accessible.name, testLocalizer.text("desktop.assistant.send"))
            compare(button.objectName, "desktop.assistant.send")
            t.composer.stop()
            compare(sent(), 1)
            compare(t.chat.draft, "Next?")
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
            const t = make({}, { availableModels: data.available })
            testPanel.setSavedModel(data.choice)
            compare(t.chat.modelChoice, data.choice)
            compare(t.composer.modelOptions.length, data.options.length)
            for (let i = 0; i < data.options.length; ++i) {
                compare(t.composer.modelOptions[i].id, data.options[i].id)
                compare(t.composer.modelOptions[i].title, data.options[i].title)
            }
            compare(t.composer.modelPicker.logic.title, data.shown)
            // Picking what is already chosen changes nothing; another model is saved.
            const current = t.composer.modelPicker.logic.selectedIndex
            t.composer.modelPicker.pick(current)
            compare(t.chat.modelChoice, data.choice)
            if (data.options.length > 1) {
                t.composer.modelPicker.pick(0)
                compare(t.chat.modelChoice, data.options[0].id)
            }
        }

        // At the window's foot, as in the panel, the model menu opens clear of its own face.
        function test_modelMenuOpensClearOfThePicker() {
            const t = make({}, { availableModels: ["v/one", "v/two"] })
            t.composer.y = window.height - t.composer.height
            waitForRendering(t.composer)
            const picker = t.composer.modelPicker
            picker.openMenu()
            tryVerify(() => picker.menu.opened)
            waitForRendering(t.composer)
            const face = picker.mapToItem(null, 0, 0, picker.width, picker.height)
            const card = picker.menu.contentItem.mapToItem(null, 0, 0,
                                                           picker.menu.contentItem.width,
                                                           picker.menu.contentItem.height)
            verify(card.height > 0)
            verify(card.y + card.height <= face.y || card.y >= face.y + face.height,
                   "menu " + card.y + "+" + card.height + ", face " + face.y + "+" + face.height)
            picker.menu.close()
            tryVerify(() => !picker.menu.visible)
        }

        function test_pendingDeletionLocksTheCard() {
            const t = make({ draft: "Still here?" })
            compare(t.composer.textField.Accessible.name, testLocalizer.text("desktop.assistant.ask"))
            testPanel.schedulesDeletion(true)
            verify(t.panel.account.hasPendingDeletion)
            compare(t.composer.opacity, 0.6)
            verify(!t.composer.enabled)
            verify(!t.composer.canSubmit)
            compare(t.composer.textField.Accessible.name,
                    testLocalizer.text("desktop.assistant.composerLocked"))
            mouseClick(t.composer.sendButton)
            t.composer.submit()
            compare(sent(), 0)
            testPanel.schedulesDeletion(false)
            compare(t.composer.opacity, 1)
            t.composer.submit()
            compare(sent(), 1)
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
    }

    // Not a check: runs only when QUOR_SHOT_DIR asks for pictures, and after the checks, so that
    // nothing a picture leaves behind (objects, the pointer) reaches them.
    TestCase {
        id: pictureCase
        name: "AssistantComposerShots"
        when: windowShown && testShotDir !== "" && checksEnded
        optional: testShotDir === ""

        // A turn after the checks end, so that their last report is out before this case starts.
        property bool checksEnded: false
        Timer { interval: 0; running: testCase.completed; onTriggered: pictureCase.checksEnded = true }

        // Pictures for a look by eye: QUOR_SHOT_DIR=/tmp/shots under xvfb-run.
        function test_zz_shots() {
            const cases = [
                { chat: {}, file: "composer-empty" },
                { chat: { draft: "What did she mean by the second point?" },
                  file: "composer-ready" },
                { chat: { draft: "More?", streams: true }, file: "composer-streaming" },
                { chat: { draft: "1\n2\n3\n4\n5\n6\n7\n8" }, file: "composer-long" },
            ]
            for (const c of cases) {
                const t = testCase.make(c.chat)
                waitForRendering(t.composer)
                grabImage(t.composer).save(testShotDir + "/" + c.file + ".png")
                t.composer.destroy()
                wait(0)
            }
            const locked = testCase.make({ draft: "Locked" })
            testPanel.schedulesDeletion(true)
            waitForRendering(locked.composer)
            grabImage(locked.composer).save(testShotDir + "/composer-locked.png")
        }
    }
}
