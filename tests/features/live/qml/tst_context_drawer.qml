import QtQuick
import QtTest
import QuorFeatures.Live
import QuorDesign

TestCase {
    id: testCase
    name: "ContextDrawer"
    when: windowShown
    visible: true
    width: 1100
    height: 900

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: drawerComponent
        Item {
            property int closes: 0
            readonly property alias drawer: drawer
            anchors.fill: parent
            ContextDrawer {
                id: drawer
                desktop: testDesktop
                settings: testSettings
                topics: testTopics
                session: testSession
                onClosed: parent.closes += 1
            }
        }
    }

    function init() {
        testSetup.reset()
    }

    function make() {
        const host = createTemporaryObject(drawerComponent, testCase)
        verify(host)
        tryVerify(() => host.drawer.closeButton.activeFocus)
        return host
    }

    function find(host, name) {
        const item = findChild(host, name)
        verify(item, name)
        return item
    }

    function test_saveErrorsShowUnderTheName() {
        const host = make()
        const error = find(host, "desktop.context.nameError")
        verify(!error.visible)
        mouseClick(find(host, "desktop.context.saveTemplate"))
        verify(error.visible)
        compare(error.text, testLocalizer.text("desktop.context.nameRequired"))
        compare(testSetup.templateCount(), 0)

        host.drawer.nameField.forceActiveFocus()
        keyClick(Qt.Key_A)
        verify(!error.visible)
        mouseClick(find(host, "desktop.context.saveTemplate"))
        compare(testSetup.templateCount(), 1)
        verify(!error.visible)
        compare(host.closes, 0)  // saving leaves the drawer open
    }

    function test_cancelDropsTheDraftAndApplyStoresIt() {
        let host = make()
        host.drawer.nameField.forceActiveFocus()
        keyClick(Qt.Key_X)
        const domain = find(host, "desktop.context.domain")
        domain.forceActiveFocus()
        keyClick(Qt.Key_Y)
        mouseClick(find(host, "desktop.context.cancel"))
        compare(host.closes, 1)
        verify(!testDesktop.hasTopic)

        host = make()
        compare(host.drawer.draft.domain, "")
        find(host, "desktop.context.domain").forceActiveFocus()
        keyClick(Qt.Key_Z)
        mouseClick(find(host, "desktop.context.apply"))
        compare(host.closes, 1)
        verify(testDesktop.hasTopic)
    }

    function test_theAddTemplateChipClearsAndFocusesTheName() {
        const host = make()
        host.drawer.draft.domain = "Medicine"
        mouseClick(find(host, "desktop.context.addTemplate"))
        compare(host.drawer.draft.domain, "")
        tryVerify(() => host.drawer.nameField.activeFocus)
        verify(find(host, "desktop.context.noneChip").selected)
    }

    // A chip is chosen by a click, by Space, Return or Enter, and by a screen reader's Press,
    // each once; a held key's repeats choose nothing more.
    function test_everyWayChoosesAChip_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter },
                { tag: "Space", key: Qt.Key_Space }, { tag: "Press" }]
    }

    function test_everyWayChoosesAChip(data) {
        const host = make()
        const add = find(host, "desktop.context.addTemplate")
        host.drawer.draft.domain = "Medicine"
        if (data.key === undefined) {
            verify(testSetup.act(add, "Press"))
        } else {
            add.forceActiveFocus(Qt.TabFocusReason)
            verify(testSetup.pressKey(add, data.key, false))
            keyRelease(data.key)
        }
        compare(host.drawer.draft.domain, "")
    }

    function test_theNameTakesSixtyLetters() {
        const host = make()
        host.drawer.nameField.forceActiveFocus()
        for (let i = 0; i < 61; ++i) keyClick(Qt.Key_N)
        compare(host.drawer.nameField.text.length, 60)
        compare(host.drawer.draft.name.length, 60)
    }

    // Not a check: runs only when QUOR_SHOT_DIR asks for pictures, and after the checks, so that
    // nothing a picture leaves behind (objects, the pointer) reaches them.
    TestCase {
        id: pictureCase
        name: "ContextDrawerShots"
        when: windowShown && testShotDir !== "" && checksEnded
        optional: testShotDir === ""

        // A turn after the checks end, so that their last report is out before this case starts.
        property bool checksEnded: false
        Timer { interval: 0; running: testCase.completed; onTriggered: pictureCase.checksEnded = true }

        function init() { testCase.init() }

        function test_zzPicture() {
            const host = testCase.make()
            wait(200)
            grabImage(host).save(testShotDir + "/context.png")
        }
    }
}
