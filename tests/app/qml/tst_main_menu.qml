import QtQuick
import QtTest
import QuorDesign
import QuorTranslate

TestCase {
    id: testCase
    name: "MainMenu"
    when: windowShown
    visible: true
    width: 600
    height: 600

    component Commands: QtObject {
        property bool settingsEnabled: true
        property bool canCheckForUpdates: true
        property bool trayAvailable: false
        property bool blocked: false
        property var calls: []
        property QtObject menu: QtObject {
            property var entries: [
                { key: "status", kind: "status", title: "Ready", enabled: false, action: 0 },
                { key: "separator", kind: "separator", title: "", enabled: false, action: 0 },
                { key: "menu.start", kind: "button", title: "Start translating", enabled: true,
                  action: 1 },
                { key: "menu.quit", kind: "button", title: "Quit", enabled: true, action: 9 }
            ]
            property var triggered: []
            // As the real menu does, a command rebuilds the entries.
            function trigger(action) {
                triggered = triggered.concat([action])
                entries = entries.map(e => Object.assign({}, e))
            }
        }
        function openSettings() { calls = calls.concat(["settings"]) }
        function checkForUpdates() { calls = calls.concat(["updates"]) }
        function quit() { calls = calls.concat(["quit"]) }
    }
    Component {
        id: menuComponent
        Item {
            anchors.fill: parent
            property alias bar: bar
            property alias field: field
            property alias commands: commands
            Commands { id: commands }
            TextInput { id: field; x: 200; y: 200; width: 100; height: 20; focus: true }
            MainMenu { id: bar; x: 20; y: 13; commands: commands }
        }
    }

    Component {
        id: modalComponent
        Item {
            anchors.fill: parent
            property alias bar: bar
            property alias field: field
            property alias commands: commands
            property alias dialog: dialog
            Commands { id: commands }
            TextInput { id: field; x: 200; y: 200; width: 100; height: 20; focus: true }
            MainMenu { id: bar; x: 20; y: 13; commands: commands }
            IceConfirmDialog {
                id: dialog
                anchors.fill: parent
                title: "Delete this chat?"
                cancel: "Cancel"
                confirm: "Delete"
            }
        }
    }

    // While a dialog is open its window's menu stays shut: neither F10, Alt nor the button opens
    // it, and Ctrl+Q does not quit from behind the dialog.
    function test_nothingOpensTheMenuOverADialog() {
        const host = createTemporaryObject(modalComponent, testCase)
        verify(host)
        host.dialog.isPresented = true
        tryVerify(() => host.bar.modalOpen)
        verify(!host.bar.button.enabled)
        keyClick(Qt.Key_F10)
        keyPress(Qt.Key_Alt)
        keyRelease(Qt.Key_Alt)
        keyClick(Qt.Key_Q, Qt.ControlModifier)
        wait(50)
        verify(!host.bar.menu.visible)
        compare(host.commands.calls, [])
        verify(host.dialog.isPresented)
        host.dialog.dismiss()
        tryVerify(() => !host.bar.modalOpen)
        keyClick(Qt.Key_F10)
        tryCompare(host.bar.menu, "opened", true)
    }

    function make(props) {
        const host = createTemporaryObject(menuComponent, testCase)
        verify(host)
        for (const key in props || {})
            host.commands[key] = props[key]
        host.field.forceActiveFocus()
        return host
    }

    function entry(bar, name) {
        for (let i = 0; i < bar.menu.count; ++i) {
            const item = bar.menu.itemAt(i)
            if (item && item.objectName === name)
                return item
        }
        return null
    }

    function test_f10OpensOnTheFirstEntryAndTheKeyboardRunsIt() {
        const host = make()
        const bar = host.bar
        keyClick(Qt.Key_F10)
        tryCompare(bar.menu, "opened", true)
        const settings = entry(bar, "settingsCommand")
        verify(settings.activeFocus)
        verify(settings.visualFocus, "the focus is drawn")
        keyClick(Qt.Key_Down)
        verify(entry(bar, "checkForUpdatesCommand").activeFocus)
        // The status line and the separators are passed over.
        keyClick(Qt.Key_Down)
        verify(entry(bar, "menu.menu.start").activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(bar.menu, "opened", false)
        tryCompare(host.commands.menu, "triggered", [1])
        keyClick(Qt.Key_F10)
        tryCompare(bar.menu, "opened", true)
        keyClick(Qt.Key_F10)
        tryCompare(bar.menu, "opened", false)
        verify(host.field.activeFocus, "the keyboard goes back")
    }

    function test_altAloneOpensAndClosesTheMenu() {
        const host = make()
        const bar = host.bar
        keyPress(Qt.Key_Alt)
        keyRelease(Qt.Key_Alt)
        tryCompare(bar.menu, "opened", true)
        verify(entry(bar, "settingsCommand").activeFocus)
        keyPress(Qt.Key_Alt)
        keyRelease(Qt.Key_Alt)
        tryCompare(bar.menu, "opened", false)
        // A chord is no tap.
        keyPress(Qt.Key_Alt)
        keyClick(Qt.Key_X, Qt.AltModifier)
        keyRelease(Qt.Key_Alt)
        wait(50)
        verify(!bar.menu.opened)
        keyPress(Qt.Key_Control, Qt.ControlModifier)
        keyPress(Qt.Key_Alt, Qt.ControlModifier | Qt.AltModifier)
        keyRelease(Qt.Key_Alt, Qt.ControlModifier)
        keyRelease(Qt.Key_Control)
        wait(50)
        verify(!bar.menu.opened)
    }

    // While the remote configuration blocks the application the menu offers what still works:
    // no session status, start or subtitles, only quitting besides the update check.
    function test_aBlockedApplicationOffersOnlyWhatWorks() {
        const host = make({ blocked: true, settingsEnabled: false })
        const bar = host.bar
        keyClick(Qt.Key_F10)
        tryCompare(bar.menu, "opened", true)
        compare(entry(bar, "menu.status"), null)
        compare(entry(bar, "menu.menu.start"), null)
        verify(entry(bar, "menu.menu.quit"))
        compare(entry(bar, "settingsCommand").enabled, false)
        verify(entry(bar, "checkForUpdatesCommand").activeFocus)
        host.commands.blocked = false
        tryVerify(() => entry(bar, "menu.menu.start") !== null)
        verify(entry(bar, "menu.status"))
    }

    function test_ctrlQQuitsFromAnywhere() {
        const host = make()
        keyClick(Qt.Key_Q, Qt.ControlModifier)
        compare(host.commands.calls, ["quit"])
    }

    function test_clickOpensTheDesignedMenuAndRunsCommands() {
        const host = make({ canCheckForUpdates: false })
        const bar = host.bar
        mouseClick(bar.button)
        tryCompare(bar.menu, "opened", true)
        const card = findChild(bar.menu.background, "appMenuCard")
        verify(card)
        compare(card.color, IceColor.surface)
        compare(card.radius, IceRadius.menuCard)
        verify(!entry(bar, "checkForUpdatesCommand").enabled)
        compare(entry(bar, "menu.status").enabled, false)
        compare(entry(bar, "menu.status").text, "Ready")
        // The button closes what it opened.
        mouseClick(bar.button)
        tryCompare(bar.menu, "visible", false)
        wait(50)
        verify(!bar.menu.opened)
        mouseClick(bar.button)
        tryCompare(bar.menu, "opened", true)
        mouseClick(entry(bar, "settingsCommand"))
        tryCompare(bar.menu, "opened", false)
        compare(host.commands.calls, ["settings"])
        tryVerify(() => host.field.activeFocus, 1000, "the keyboard goes back")
    }

    // As desktop menus do, an entry that has a shortcut shows it at its trailing end, uncut; the
    // shortcut also runs it while the menu is open.
    function test_entriesShowTheirShortcuts() {
        const host = make()
        const bar = host.bar
        mouseClick(bar.button)
        tryCompare(bar.menu, "opened", true)
        const shortcut = (name) => findChild(entry(bar, name), "entryShortcut")
        compare(shortcut("settingsCommand").text, "Ctrl+,")
        compare(shortcut("menu.menu.quit").text, "Ctrl+Q")
        for (const name of ["checkForUpdatesCommand", "menu.menu.start", "menu.status"])
            verify(!shortcut(name).visible, name)
        for (const name of ["settingsCommand", "menu.menu.quit"]) {
            const keys = shortcut(name)
            const title = findChild(entry(bar, name), "entryTitle")
            verify(keys.visible && !title.truncated, name)
            verify(keys.mapToItem(null, keys.width, 0).x <= entry(bar, name).mapToItem(null, entry(bar, name).width, 0).x)
            verify(title.mapToItem(null, title.contentWidth, 0).x < keys.mapToItem(null, 0, 0).x, name)
        }
        keyClick(Qt.Key_Comma, Qt.ControlModifier)
        tryCompare(bar.menu, "opened", false)
        compare(host.commands.calls, ["settings"])
    }

    function test_aTrayHostLeavesOnlyTheWindowsCommands() {
        const host = make({ trayAvailable: true })
        compare(host.bar.menu.count, 3)
        verify(!entry(host.bar, "menu.menu.start"))
    }

    Component {
        id: asyncComponent
        Item {
            anchors.fill: parent
            property alias loader: loader
            property alias commands: commands
            Commands { id: commands }
            Loader { id: loader; asynchronous: true }
        }
    }

    // Loaded as the window loads it, after the first frame, the entries keep their order, also
    // when they change; the button is no stop of the Tab chain (the sign-in's first Tab goes to
    // the e-mail field).
    function test_entriesKeepTheirOrderAndTheButtonIsNoTabStop() {
        const host = createTemporaryObject(asyncComponent, testCase)
        host.commands.menu.entries = ["status", "separator", "start", "pause", "stop",
            "separator2", "subtitles", "clickThrough", "separator3", "openWindow", "quit"]
            .map((key, i) => ({ key: key, title: key.startsWith("separator") ? "" : key,
                                kind: key.startsWith("separator") ? "separator"
                                      : key === "status" ? "status" : "button",
                                enabled: true, action: i }))
        host.loader.setSource("qrc:/qt-project.org/imports/QuorTranslate/MainMenu.qml",
                              { commands: host.commands })
        tryVerify(() => host.loader.status === Loader.Ready, 5000)
        const bar = host.loader.item
        const names = () => {
            const out = []
            for (let i = 0; i < bar.menu.count; ++i)
                out.push(bar.menu.itemAt(i).objectName)
            return out
        }
        const expected = ["settingsCommand", "checkForUpdatesCommand", ""].concat(
            host.commands.menu.entries.map(e => "menu." + e.key))
        tryVerify(() => bar.menu.count === expected.length, 5000)
        compare(names(), expected)
        host.commands.menu.entries = host.commands.menu.entries.slice()
        compare(names(), expected)
        // A command that rebuilds the entries still closes the menu.
        keyClick(Qt.Key_F10)
        tryCompare(bar.menu, "opened", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        verify(entry(bar, "menu.start").activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(bar.menu, "visible", false)
        tryCompare(host.commands.menu, "triggered", [2])
        compare(names(), expected)
        verify(!bar.button.activeFocusOnTab)
        compare(bar.button.focusPolicy, Qt.NoFocus)
    }
}
