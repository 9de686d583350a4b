import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

TestCase {
    id: testCase
    name: "FastActionLibrarySheet"
    when: windowShown
    visible: true
    width: 600
    height: 700

    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: sheetComponent
        FastActionLibrarySheet { width: 500 }
    }
    SignalSpy { id: closeSpy; signalName: "closeRequested" }

    function item(id, name, icon) {
        return { id: id, icon: icon ?? "summarize", name: name, description: "About " + name,
                 prompt: "Do " + name, usageCount: id }
    }
    function body(items) { return JSON.stringify({ actions: items }) }
    function make(model, props) {
        const sheet = createTemporaryObject(sheetComponent, testCase,
                                            Object.assign({ actions: model }, props ?? {}))
        verify(sheet)
        closeSpy.clear()
        closeSpy.target = sheet
        return sheet
    }
    function rows(sheet) {
        const out = []
        const column = sheet.itemArea.contentItem.children[0]
        for (let i = 0; i < column.children.length; ++i)
            if (column.children[i].objectName === "libraryItem")
                out.push(column.children[i])
        return out
    }
    function addButton(row) { return findChild(row, "desktop.ai.library.add") }
    // The rows, once the list is shown and its column has placed them. Until that polish, which
    // comes before the next frame, every row lies at the top and a click there reaches the last.
    function placedRows(sheet) {
        tryCompare(sheet, "state_", "list", 5000)
        verify(waitForItemPolished(sheet.itemArea.contentItem.children[0]), "the rows are placed")
        return rows(sheet)
    }

    function init() {
        testSetup.setActions([])
    }

    function test_loadsThenListsInServerOrder() {
        testSetup.answerLibrary(200, body([item(3, "Third"), item(1, "First", "no-such-icon"), item(2, "Second")]), 300)
        const model = testSetup.makeModel()
        const sheet = make(model)
        compare(sheet.state_, "loading")
        verify(findChild(sheet, "libraryLoading").visible)
        tryCompare(sheet, "state_", "list", 5000)
        verify(!findChild(sheet, "libraryLoading").visible)
        const shown = rows(sheet)
        compare(shown.map(r => findChild(r, "itemName").text), ["Third", "First", "Second"])
        compare(shown.map(r => findChild(r, "itemDivider").visible), [true, true, false])
        compare(findChild(shown[1], "itemSymbol").name, "sparkles")
        compare(findChild(shown[0], "itemUsage").text, testLocalizer.plural("desktop.ai.library.used %lld", 3))
        compare(testSetup.libraryRequests() > 0, true)
    }

    function test_backendTextIsShownAsItIs() {
        testSetup.answerLibrary(200, body([item(1, "<b>bold</b><img src='http://127.0.0.1:9/x.png'>")]))
        const sheet = make(testSetup.makeModel())
        tryCompare(sheet, "state_", "list", 5000)
        const row = rows(sheet)[0]
        for (const name of ["itemName", "itemDescription"]) {
            compare(findChild(row, name).textFormat, Text.PlainText, name)
            verify(findChild(row, name).text.indexOf("<b>") >= 0, name)
        }
    }

    function test_aFailureOffersRetryWhichShowsLoadingAtOnce() {
        testSetup.answerLibrary(500, '{"error":"BOOM"}')
        const sheet = make(testSetup.makeModel())
        tryCompare(sheet, "state_", "failed", 5000)
        const card = findChild(sheet, "libraryFailed")
        verify(card.visible)
        const retry = findChild(card, "desktop.ai.library.retry")
        verify(retry)
        const before = testSetup.libraryRequests()
        testSetup.holdLibrary()
        mouseClick(retry)
        compare(sheet.state_, "loading")
        tryVerify(() => testSetup.libraryRequests() === before + 1, 5000)
    }

    function test_reopeningShowsTheEarlierListUntilTheNewAnswer() {
        const model = testSetup.makeModel()
        testSetup.answerLibrary(200, body([item(1, "Old")]))
        let sheet = make(model)
        tryCompare(sheet, "state_", "list", 5000)
        sheet.destroy()
        wait(0)

        testSetup.answerLibrary(200, body([item(2, "New")]), 300)
        sheet = make(model)
        compare(sheet.state_, "list", "no loading indicator over an earlier list")
        compare(findChild(rows(sheet)[0], "itemName").text, "Old")
        tryVerify(() => rows(sheet).length === 1 && findChild(rows(sheet)[0], "itemName").text === "New", 5000)

        sheet.destroy()
        wait(0)
        testSetup.answerLibrary(503, '{"error":"x"}', 100)
        sheet = make(model)
        compare(sheet.state_, "list")
        tryCompare(sheet, "state_", "failed", 5000)
    }

    function test_anEmptyLibraryShowsOnlyHeaderAndFooter() {
        testSetup.answerLibrary(200, body([]))
        const sheet = make(testSetup.makeModel())
        tryCompare(sheet, "state_", "list", 5000)
        compare(rows(sheet).length, 0)
        verify(!findChild(sheet, "libraryFailed").visible)
        verify(!findChild(sheet, "libraryLoading").visible)
    }

    function test_addingFollowsTheListAndItsLimitOfFifty() {
        testSetup.fillActions(48)
        testSetup.answerLibrary(200, body([item(7, "Seven"), item(8, "Eight"), item(9, "Nine")]))
        const model = testSetup.makeModel()
        const sheet = make(model)
        const shown = placedRows(sheet)
        mouseClick(addButton(shown[0]))
        compare(model.count, 49)
        compare(addButton(shown[0]).text, testSetup.text("desktop.ai.library.added"))
        verify(!addButton(shown[0]).enabled)
        verify(addButton(shown[1]).enabled, "49 actions leave room for one more")
        const added = model.actions[48]
        compare(added.libraryId, 7)
        compare(added.enabled, false, "an action from the library starts switched off")

        mouseClick(addButton(shown[1]))
        compare(model.count, 50)
        verify(!addButton(shown[2]).enabled, "a full list disables every other Add")
        compare(addButton(shown[2]).text, testSetup.text("desktop.ai.library.add"))
        mouseClick(addButton(shown[2]))
        compare(model.count, 50)

        testSetup.setActions(model.actions.slice(1))
        verify(addButton(shown[2]).enabled, "deleting one elsewhere enables them again")
    }

    function test_aLongListScrollsUnderTheIdentifier() {
        const many = []
        for (let i = 1; i <= 12; ++i)
            many.push(item(i, "Item " + i))
        testSetup.answerLibrary(200, body(many))
        const sheet = make(testSetup.makeModel(), { height: 400 })
        tryCompare(sheet, "state_", "list", 5000)
        // The list's height is known once its layout has been polished, before the next frame.
        tryVerify(() => sheet.scrolls, 5000)
        compare(sheet.itemArea.objectName, "desktop.ai.library.list")
        verify(sheet.closeButton.y + sheet.closeButton.height <= sheet.height + 1, "the footer stays in view")

        testSetup.answerLibrary(200, body([item(1, "Only")]))
        const small = make(testSetup.makeModel())
        tryCompare(small, "state_", "list", 5000)
        small.height = small.implicitHeight
        verify(!small.scrolls)
        verify(small.itemArea.objectName !== "desktop.ai.library.list")
    }

    function test_escapeAndCloseClose() {
        testSetup.holdLibrary()
        const sheet = make(testSetup.makeModel())
        sheet.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(closeSpy.count, 1)
        mouseClick(sheet.closeButton)
        compare(closeSpy.count, 2)
        compare(sheet.closeButton.AccessibilityID.id, "desktop.ai.library.close")
    }

    // Return and Enter act on the focused button: an item's Add, and Close.
    function test_returnActsOnTheFocusedButton() {
        testSetup.answerLibrary(200, body([item(7, "Seven"), item(8, "Eight")]))
        const model = testSetup.makeModel()
        const sheet = make(model)
        tryCompare(sheet, "state_", "list", 5000)
        const shown = rows(sheet)
        addButton(shown[1]).forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(model.count, 1)
        compare(model.actions[0].libraryId, 8)
        compare(closeSpy.count, 0)
        sheet.closeButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Enter)
        compare(closeSpy.count, 1)
        compare(model.count, 1)
    }
}
