import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

// One chat row on its own: open, hovered and idle looks, the meta line, the accessibility
// labels, and the keyboard on both buttons.
Item {
    id: window
    width: 400
    height: 200

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    property int opens: 0
    property int deletes: 0

    Component {
        id: rowComponent
        AssistantChatRow {
            x: 20
            y: 20
            width: 300
            chat: ({ id: "c1", title: "Trip to Hà Nội" })
            time: "09:05"
            onOpen: ++window.opens
            onDeleteChat: ++window.deletes
        }
    }

    Component {
        id: frameComponent
        Rectangle { width: 320; height: 76; color: IceColor.canvas }
    }

    TestCase {
        id: testCase
        name: "AssistantChatRow"
        when: windowShown

        function make(properties) {
            window.opens = 0
            window.deletes = 0
            const row = createTemporaryObject(rowComponent, window, properties || {})
            waitForRendering(row)
            return row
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

        function tr(key) { return testLocalizer.text(key) }

        function test_openRowIsTintedOutlinedAndMarked() {
            const row = make({ isOpen: true })
            const shape = child(row, "rowShape")
            compare(shape.color, IceColor.accentTint)
            compare(shape.border.width, 1)
            compare(shape.border.color, IceColor.line)
            verify(child(row, "openMarker").visible)
            verify(row.openButton.Accessible.selected)
            verify(row.height >= 56)
        }

        function test_hoverOutlinesWithoutMarking() {
            const row = make({})
            const shape = child(row, "rowShape")
            const trash = child(row, "trashGlyph")
            compare(shape.border.width, 0)
            compare(shape.color, Qt.rgba(0, 0, 0, 0))
            compare(trash.color, IceColor.secondaryOnWhite)

            mouseMove(row, row.width / 2, row.height / 2)
            tryVerify(() => row.isHovering)
            compare(shape.color, IceColor.surface)
            compare(shape.border.width, 1)
            verify(!child(row, "openMarker").visible)
            verify(!row.openButton.Accessible.selected)
            compare(trash.color, IceColor.danger)

            mouseMove(window, 2, window.height - 2)
            tryVerify(() => !row.isHovering)
            compare(shape.border.width, 0)
        }

        function test_metaLineAndLabelsFollowTheFlags() {
            const row = make({})
            verify(!child(row, "answeringChip").visible)
            verify(!child(row, "unsavedSign").visible)
            compare(row.openButton.Accessible.name, "Trip to Hà Nội, 09:05")
            compare(row.openButton.objectName, "desktop.assistant.chatRow")

            row.isAnswering = true
            row.isUnsaved = true
            verify(child(row, "answeringChip").visible)
            verify(child(row, "answeringChip").Accessible.ignored)
            verify(child(row, "unsavedSign").visible)
            compare(row.openButton.Accessible.name,
                    "Trip to Hà Nội, 09:05" + tr("desktop.assistant.rowAnsweringLabel")
                    + tr("desktop.assistant.rowSaveFailedLabel"))

            compare(row.deleteButton.Accessible.name,
                    tr("desktop.assistant.deleteChat") + ": Trip to Hà Nội")
            compare(row.deleteButton.objectName, "desktop.assistant.chatDelete")
        }

        function test_titleIsVerbatimOnOneLine() {
            const title = "<b>" + "a very long conversation title ".repeat(6)
            const row = make({ chat: { title: title } })
            const shown = child(row, "chatTitle")
            compare(shown.text, title)
            compare(shown.textFormat, Text.PlainText)
            verify(shown.truncated)
            compare(shown.lineCount, 1)
            compare(row.deleteButton.width, 26)
            compare(row.deleteButton.height, 26)
            compare(row.deleteButton.mapToItem(row, 0, 0).x + row.deleteButton.width + 8, row.width)
        }

        function test_keyboardActsOnTheFocusedButtonOnly() {
            const row = make({})
            const ring = child(row, "focusRing")
            verify(!ring.visible)

            row.openButton.forceActiveFocus(Qt.TabFocusReason)
            verify(ring.visible)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(window.opens, 2)
            compare(window.deletes, 0)

            keyClick(Qt.Key_Tab)
            verify(row.deleteButton.activeFocus)
            verify(ring.visible)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Enter)
            compare(window.deletes, 2)
            compare(window.opens, 2)
        }

        function test_clicksOpenAndDelete() {
            const row = make({})
            mouseClick(row.openButton)
            compare(window.opens, 1)
            mouseClick(row.deleteButton)
            compare(window.deletes, 1)
            compare(window.opens, 1)
            // A click gives no focus ring.
            verify(!child(row, "focusRing").visible)
        }

        function test_timeTextForTheViews() {
            const now = new Date()
            compare(AssistantChatRowText.timeText(now.getTime(), now, testLocalizer),
                    Qt.formatTime(now, "HH:mm"))
            const before = new Date(now.getFullYear() - 2, 2, 4, 12, 0)
            compare(AssistantChatRowText.timeText(before.getTime(), now, testLocalizer), "04/03/"
                    + before.getFullYear())
        }
    }

    // Not a check: runs only when QUOR_SHOT_DIR asks for pictures, and after the checks, so that
    // nothing a picture leaves behind (objects, the pointer) reaches them.
    TestCase {
        id: pictureCase
        name: "AssistantChatRowShots"
        when: windowShown && testShotDir !== "" && checksEnded
        optional: testShotDir === ""

        // A turn after the checks end, so that their last report is out before this case starts.
        property bool checksEnded: false
        Timer { interval: 0; running: testCase.completed; onTriggered: pictureCase.checksEnded = true }

        function test_zz_pictures() {
            const states = {
                "idle": {},
                "open": { isOpen: true },
                "answering_unsaved": { isAnswering: true, isUnsaved: true },
                "long": { chat: { title: "A very long conversation title that cannot fit on one line" } },
                "hovered": {},
                "focused": { isOpen: true },
            }
            for (const name in states) {
                const frame = createTemporaryObject(frameComponent, window)
                const properties = states[name]
                properties.x = 10
                properties.y = 10
                const row = rowComponent.createObject(frame, properties)
                if (name === "hovered")
                    mouseMove(row, row.width / 2, row.height / 2)
                if (name === "focused")
                    row.openButton.forceActiveFocus(Qt.TabFocusReason)
                waitForRendering(frame)
                grabImage(frame).save(testShotDir + "/chatrow_" + name + ".png")
                frame.destroy()
            }
        }
    }
}
