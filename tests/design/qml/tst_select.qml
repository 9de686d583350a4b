import QtQuick
import QtTest
import QuorDesign

TestCase {
    id: testCase
    name: "Select"
    when: windowShown
    visible: true
    width: 500
    height: 400

    Component {
        id: selectComponent
        IceSelect {
            property var picks: []
            label: "Interface language"
            identifier: "settings.language"
            selectedID: "vi"
            options: [{ id: "en", title: "English" }, { id: "vi", title: "Tiếng Việt" }, { id: "fr", title: "Français" }]
            onSelected: (id) => picks.push(id)
        }
    }

    function test_faceShowsTheChosenTitleOrTheFirst() {
        const select = createTemporaryObject(selectComponent, testCase)
        compare(findChild(select, "selectTitle").text, "Tiếng Việt")
        compare(select.Accessible.description, "Tiếng Việt")
        compare(select.objectName, "settings.language")
        compare(select.Accessible.name, "Interface language")
        select.selectedID = "nope"
        compare(findChild(select, "selectTitle").text, "English")
        compare(select.logic.selectedIndex, 0)
        compare(select.height, 35)
    }

    function test_pickingReportsOnlyANewChoice() {
        const select = createTemporaryObject(selectComponent, testCase)
        select.pick(1)
        compare(select.picks.length, 0)
        select.pick(2)
        compare(select.picks, ["fr"])
        compare(select.selectedID, "vi")  // the caller stores the new id
    }

    function test_menuOpensWithEveryOptionAndPicks() {
        const select = createTemporaryObject(selectComponent, testCase)
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        compare(select.menu.count, 3)
        compare(select.face.color, IceColor.accentTint)
        compare(select.face.border.color, IceColor.chipBorder)
        verify(!select.activeFocus)
        select.menu.itemAt(0).triggered()
        tryCompare(select, "picks", ["en"])
    }

    function test_noOptionsMeansEmptyTitleAndNoMenu() {
        const select = createTemporaryObject(selectComponent, testCase, { options: [] })
        compare(findChild(select, "selectTitle").text, "")
        compare(select.logic.selectedIndex, -1)
        mouseClick(select)
        verify(!select.menu.opened)
    }

    function test_onlyTitleChangesRebuildTheMenu() {
        const select = createTemporaryObject(selectComponent, testCase)
        const rebuilds = select.logic.menuRebuilds
        select.selectedID = "fr"
        compare(select.logic.menuRebuilds, rebuilds)
        select.options = [{ id: "en", title: "Anglais" }, { id: "vi", title: "Tiếng Việt" }, { id: "fr", title: "Français" }]
        compare(select.logic.menuRebuilds, rebuilds + 1)
        // The open menu shows the new titles, whether its rows are made after the change (the
        // first open) or were made before it.
        const rowTitles = () => {
            const titles = []
            for (let i = 0; i < select.menu.count; ++i)
                titles.push(select.menu.itemAt(i).text)
            return titles
        }
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        compare(rowTitles(), ["Anglais", "Tiếng Việt", "Français"])
        verify(select.menu.itemAt(2).checked)
        select.menu.close()
        tryCompare(select.menu, "visible", false)
        select.options = [{ id: "en", title: "English" }, { id: "vi", title: "Tiếng Việt" }, { id: "fr", title: "Français" }]
        compare(select.logic.menuRebuilds, rebuilds + 2)
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        compare(rowTitles(), ["English", "Tiếng Việt", "Français"])
        select.menu.close()
        tryCompare(select.menu, "visible", false)
    }

    function test_keyboardFocusDrawsTheAccentBorder() {
        const select = createTemporaryObject(selectComponent, testCase)
        select.forceActiveFocus(Qt.TabFocusReason)
        compare(select.face.border.color, IceColor.accent)
        compare(select.face.border.width, 2)
        compare(select.face.color, IceColor.field)
        keyClick(Qt.Key_Space)
        tryCompare(select.menu, "opened", true)
        compare(select.face.color, IceColor.accentTint)
        compare(select.face.border.width, 2)
    }

    function test_disabledKeepsThePlainFace() {
        const select = createTemporaryObject(selectComponent, testCase, { enabled: false })
        mouseMove(select)
        mouseClick(select)
        verify(!select.menu.opened)
        compare(select.opacity, 0.45)
        compare(select.face.color, IceColor.field)
        compare(select.face.border.color, IceColor.line)
        compare(select.face.border.width, 1)
    }

    function test_hoverTintsTheFace() {
        const select = createTemporaryObject(selectComponent, testCase)
        mouseMove(select, select.width / 2, select.height / 2)
        tryCompare(select, "hovered", true)
        compare(select.face.color, IceColor.accentTint)
        compare(select.face.border.color, IceColor.line)
    }

    function test_keyboardFocusComesBackWhenTheMenuCloses_data() {
        return [
            { tag: "escape", keys: [Qt.Key_Escape], picks: [] },
            { tag: "picked", keys: [Qt.Key_Down, Qt.Key_Return], picks: ["fr"] },
        ]
    }

    function test_keyboardFocusComesBackWhenTheMenuCloses(data) {
        const select = createTemporaryObject(selectComponent, testCase)
        select.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(select.menu, "opened", true)
        for (const key of data.keys)
            keyClick(key)
        tryCompare(select.menu, "visible", false)
        compare(select.picks, data.picks)
        tryVerify(() => select.activeFocus)
        compare(select.face.border.width, 2)
        // Space opens it again.
        keyClick(Qt.Key_Space)
        tryCompare(select.menu, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(select.menu, "visible", false)
        tryVerify(() => select.activeFocus)
    }

    Component { id: fieldComponent; TextInput { width: 100; height: 20 } }

    function test_aClickOpenedMenuGivesFocusBackToWhatHadIt() {
        const field = createTemporaryObject(fieldComponent, testCase, { y: 200 })
        const select = createTemporaryObject(selectComponent, testCase)
        field.forceActiveFocus()
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(select.menu, "visible", false)
        tryVerify(() => field.activeFocus)
        verify(!select.activeFocus)
    }

    function test_menuIsADesignSystemCard() {
        const select = createTemporaryObject(selectComponent, testCase)
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        const card = findChild(select.menu.background, "selectMenuCard")
        compare(card.radius, IceRadius.menuCard)
        compare(card.color, IceColor.surface)
        verify(select.menu.leftPadding > 0 && select.menu.topPadding > 0)
        keyClick(Qt.Key_Escape)
    }

    // The open list is at least as wide as the face, and as wide as its longest entry needs.
    function test_theMenuFitsTheFaceAndItsEntries_data() {
        return [
            { tag: "a wide face", width: 320, titles: ["Same as the system", "Tiếng Việt", "English"] },
            { tag: "a long entry", width: 0, titles: ["English", "Same as the system language, whatever it is"] },
        ]
    }

    function test_theMenuFitsTheFaceAndItsEntries(data) {
        const select = createTemporaryObject(selectComponent, testCase, {
            textStyle: IceTextStyle.small, selectedID: "t0",
            options: data.titles.map((t, i) => ({ id: "t" + i, title: t })) })
        if (data.width > 0)
            select.width = data.width
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        verify(select.menu.width >= select.width, select.menu.width + " < " + select.width)
        for (let i = 0; i < select.menu.count; ++i) {
            const label = select.menu.itemAt(i).contentItem
            verify(!label.truncated, label.text + " is cut")
            verify(label.width >= label.implicitWidth, label.text)
        }
        keyClick(Qt.Key_Escape)
    }

    Component {
        id: languagesComponent
        IceSelect {
            id: languages
            property var picks: []
            property var recent: []
            readonly property var all: ["Arabic", "Dutch", "English", "French", "German", "Thai",
                "Tiếng Việt", "Turkish", "Ukrainian", "Vietnamese", "Welsh", "Zulu"]
                .concat(["Aa", "Ab", "Ac", "Ad", "Ae", "Af", "Ag", "Ah"].map(t => "Zz " + t))
            label: "You read"
            selectedID: "English"
            // Like the language bar: the recent picks first, so a pick rebuilds the menu.
            options: recent.concat(all.filter(t => recent.indexOf(t) < 0))
                           .map(t => ({ id: t, title: t }))
            onSelected: (id) => {
                picks = picks.concat([id])
                selectedID = id
                recent = [id].concat(recent.filter(t => t !== id))
            }
        }
    }

    function openByKeyboard(select) {
        select.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(select.menu, "opened", true)
    }

    // Home, End, a page at a time and type-ahead in the open menu, then Return picks.
    function test_theOpenMenuKeys() {
        const select = createTemporaryObject(languagesComponent, testCase)
        openByKeyboard(select)
        compare(select.menu.currentIndex, 2)
        // The menu is taller than the window: the row the keys lead to is scrolled into view.
        const list = select.menu.contentItem
        const inView = (index) => {
            const row = select.menu.itemAt(index)
            return row.y >= list.contentY - 1 && row.y + row.height <= list.contentY + list.height + 1
        }
        verify(list.contentHeight > list.height)
        keyClick(Qt.Key_End)
        compare(select.menu.currentIndex, 19)
        verify(select.menu.itemAt(19).highlighted)
        verify(inView(19))
        keyClick(Qt.Key_Home)
        compare(select.menu.currentIndex, 0)
        keyClick(Qt.Key_PageDown)
        const page = select.menu.currentIndex
        verify(page > 1, page)
        keyClick(Qt.Key_PageUp)
        compare(select.menu.currentIndex, 0)
        verify(inView(0))
        keyClick(Qt.Key_V)
        compare(select.menu.currentIndex, 9, "Vietnamese")
        keyClick(Qt.Key_End)
        wait(1100)
        keyClick(Qt.Key_V)
        compare(select.menu.currentIndex, 9)
        verify(inView(9))
        wait(1100)
        keyClick(Qt.Key_T)
        keyClick(Qt.Key_I)
        compare(select.menu.currentIndex, 6, "Tiếng Việt, accents aside")
        wait(1100)
        keyClick(Qt.Key_T)
        compare(select.menu.currentIndex, 7, "a new word after a pause: the next T")
        keyClick(Qt.Key_T)
        compare(select.menu.currentIndex, 5, "the same letter again, round to Thai")
        keyClick(Qt.Key_Return)
        tryCompare(select.menu, "visible", false)
        tryCompare(select, "picks", ["Thai"])
        tryVerify(() => select.activeFocus)
    }

    // The chosen row keeps its check whatever presses it: Return, a click or a screen reader's
    // Press; the next open shows it checked still.
    function test_pressingTheChosenRowKeepsItChosen_data() {
        return [{ tag: "return" }, { tag: "click" }, { tag: "press" }]
    }

    function test_pressingTheChosenRowKeepsItChosen(data) {
        const select = createTemporaryObject(selectComponent, testCase)
        openByKeyboard(select)
        const chosen = select.menu.itemAt(1)
        verify(chosen.checked)
        if (data.tag === "return")
            keyClick(Qt.Key_Return)
        else if (data.tag === "click")
            mouseClick(chosen)
        else
            verify(reader.act(chosen, "Press"))
        tryCompare(select.menu, "visible", false)
        compare(select.picks, [])
        verify(chosen.checked)
        openByKeyboard(select)
        verify(select.menu.itemAt(1).checked)
        verify(!select.menu.itemAt(0).checked)
        select.menu.close()
    }

    // A pick that rebuilds the menu's rows still closes it, by keyboard and by mouse.
    function test_aPickThatRebuildsTheMenuClosesIt() {
        const select = createTemporaryObject(languagesComponent, testCase)
        openByKeyboard(select)
        keyClick(Qt.Key_Z)
        keyClick(Qt.Key_Return)
        tryCompare(select.menu, "visible", false)
        tryCompare(select, "picks", ["Zulu"])
        compare(select.logic.titles[0], "Zulu")
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        const row = select.menu.itemAt(3)
        compare(row.text, "English")
        mouseClick(row)
        tryCompare(select.menu, "visible", false)
        tryCompare(select, "picks", ["Zulu", "English"])
        compare(select.logic.titles.slice(0, 2), ["English", "Zulu"])
    }

    // A select makes its rows when its menu first opens, and keeps them.
    function test_rowsAreMadeOnFirstOpen() {
        const select = createTemporaryObject(languagesComponent, testCase)
        compare(select.menu.count, 0)
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        compare(select.menu.count, 20)
        const first = select.menu.itemAt(0)
        keyClick(Qt.Key_Escape)
        tryCompare(select.menu, "visible", false)
        compare(select.menu.count, 20)
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        verify(select.menu.itemAt(0) === first)
        keyClick(Qt.Key_Escape)
        tryCompare(select.menu, "visible", false)
    }

    // The window is shorter than the menu, so the menu opens over the face and its first row
    // appears under the pointer that clicked: that row becomes current. (A test's click does not
    // move the pointer as a hand does; the move comes first.)
    function test_aRowThatAppearsUnderThePointerBecomesCurrent() {
        const select = createTemporaryObject(languagesComponent, testCase)
        mouseMove(select)
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        tryCompare(select.menu, "currentIndex", 0)
        keyClick(Qt.Key_Escape)
        tryCompare(select.menu, "visible", false)
    }

    // After the mouse opened the menu and rests on a row, the keys lead: the rows they scroll
    // under the pointer do not take the current row back, until the mouse moves. The first step
    // onto a row comes as soon as the menu is open.
    function test_theKeysLeadUntilTheMouseMoves() {
        const select = createTemporaryObject(languagesComponent, testCase)
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        const rested = select.menu.itemAt(3)
        mouseMove(rested, 20, rested.height / 2)
        tryCompare(select.menu, "currentIndex", 3)
        keyClick(Qt.Key_End)
        compare(select.menu.currentIndex, 19)
        wait(100)
        compare(select.menu.currentIndex, 19, "the row now under the pointer does not take over")
        keyClick(Qt.Key_Return)
        tryCompare(select, "picks", ["Zz Ah"])
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        const other = select.menu.itemAt(2)
        mouseMove(other, 20, other.height / 2)
        tryCompare(select.menu, "currentIndex", 2)
        keyClick(Qt.Key_Home)
        compare(select.menu.currentIndex, 0)
        mouseMove(other, 30, other.height / 2 + 2)
        tryCompare(select.menu, "currentIndex", 2, 1000, "a moving mouse leads again")
        keyClick(Qt.Key_Escape)
        tryCompare(select.menu, "visible", false)
        mouseMove(testCase, testCase.width - 5, testCase.height - 5)
    }
}
