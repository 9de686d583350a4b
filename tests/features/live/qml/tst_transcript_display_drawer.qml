import QtQuick
import QtTest
import QtQuick.Window
import QuorFeatures.Live
import QuorDesign

TestCase {
    id: testCase
    name: "TranscriptDisplayDrawer"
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
            // Something focusable behind the drawer that Tab must not reach.
            TextInput {
                objectName: "outside"
                width: 100
                height: 20
                activeFocusOnTab: true
            }
            TranscriptDisplayDrawer {
                id: drawer
                desktop: testDesktop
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
        // Laid out as a user first sees it: the wrapped previews take their height from their
        // width, which the layout gives them.
        waitForRendering(host)
        return host
    }

    function find(host, name) {
        const item = findChild(host, name)
        verify(item, name)
        return item
    }

    function test_tabStaysInsideThePanel() {
        const host = make()
        const panel = host.drawer.panel
        function inside(item) {
            for (let p = item; p; p = p.parent) if (p === panel) return true
            return false
        }
        for (let i = 0; i < 20; ++i) {
            keyClick(Qt.Key_Tab)
            wait(0)
            verify(inside(testCase.Window.activeFocusItem), "tab " + i)
        }
        for (let i = 0; i < 20; ++i) {
            keyClick(Qt.Key_Backtab)
            wait(0)
            verify(inside(testCase.Window.activeFocusItem), "backtab " + i)
        }
        keyClick(Qt.Key_Escape)
        compare(host.closes, 1)
    }

    function test_theContentControlTogglesWhereverItIsClicked() {
        const host = make()
        const content = find(host, "desktop.display.content")
        const original = find(host, "previewOriginal")
        verify(original.visible)
        mouseClick(content, 20, content.height / 2)
        verify(!host.drawer.display.showOriginal)
        verify(!original.visible)
        mouseClick(content, 20, content.height / 2)
        verify(host.drawer.display.showOriginal)
    }

    // Choosing the content keeps the preview's height, so the size, font and colour controls
    // below stay under the pointer; the card still holds its lines at every size.
    function test_theContentChoiceLeavesTheControlsInPlace() {
        const host = make()
        const content = find(host, "desktop.display.content")
        const card = find(host, "previewCard")
        const controls = ["desktop.display.size", "desktop.display.font.serif",
                          "desktop.display.colour.teal"].map(id => find(host, id))
        for (const size of [16, 19, 36]) {
            host.drawer.display.setSize(size)
            waitForRendering(host)
            const at = controls.map(c => c.mapToItem(host, 0, 0).y)
            for (let i = 0; i < 2; ++i) {
                mouseClick(content, 20, content.height / 2)
                waitForRendering(host)
                compare(controls.map(c => c.mapToItem(host, 0, 0).y), at, size + " pt, click " + i)
                const lines = find(host, "previewTranslation")
                const bottom = lines.mapToItem(card, 0, lines.height).y
                verify(bottom <= card.height - 18, size + " pt: " + bottom + " in " + card.height)
            }
            verify(host.drawer.display.showOriginal)
        }
    }

    function test_previewSizesFontsAndColours() {
        const host = make()
        host.drawer.display.setSize(20)
        compare(find(host, "previewOriginal").font.pixelSize, 15)
        compare(find(host, "previewTranslation").font.pixelSize, 20)
        mouseClick(find(host, "desktop.display.font.serif"))
        compare(host.drawer.display.fontKey, "serif")
        mouseClick(find(host, "desktop.display.colour.teal"))
        compare(host.drawer.display.colour, "teal")
        verify(find(host, "desktop.display.colour.teal").selected)
    }

    function test_resetAndEveryWayToCloseKeepTheChanges() {
        let host = make()
        host.drawer.display.setOpacity(0.8)
        mouseClick(find(host, "desktop.display.done"))
        compare(host.closes, 1)
        compare(testDesktop.subtitleOpacity, 0.8)

        host = make()
        keyClick(Qt.Key_Escape)
        compare(host.closes, 1)
        mouseClick(host, 50, 50)
        compare(host.closes, 2)
        mouseClick(find(host, "desktop.display.reset"))
        compare(testDesktop.subtitleOpacity, 0.3)
        compare(host.drawer.display.sizeText, "19 pt")
        compare(host.drawer.display.opacityText, "30 %")
    }

    // Every control of the drawer answers Return, Enter and a screen reader's Press as a click.
    function test_returnEnterAndPressActAsAClick_data() {
        const rows = []
        for (const way of ["Return", "Enter", "Press"]) {
            rows.push({ tag: "content, " + way, way: way, name: "desktop.display.content",
                        done: (host) => !host.drawer.display.showOriginal })
            rows.push({ tag: "font, " + way, way: way, name: "desktop.display.font.serif",
                        done: (host) => host.drawer.display.fontKey === "serif" })
            rows.push({ tag: "colour, " + way, way: way, name: "desktop.display.colour.teal",
                        done: (host) => host.drawer.display.colour === "teal" })
            rows.push({ tag: "close, " + way, way: way, name: "desktop.drawer.close",
                        done: (host) => host.closes === 1 })
        }
        return rows
    }

    function test_returnEnterAndPressActAsAClick(data) {
        const host = make()
        const control = find(host, data.name)
        if (data.way === "Press") {
            verify(testSetup.act(control, "Press"))
        } else {
            const key = data.way === "Return" ? Qt.Key_Return : Qt.Key_Enter
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(testSetup.pressKey(control, key, false))
            // A held key's repeats do nothing more: the content control would flip back.
            verify(testSetup.pressKey(control, key, true))
            keyRelease(key)
        }
        verify(data.done(host), data.name)
    }

    // The keyboard's ring around a swatch is not its selection mark: a focused swatch that is not
    // chosen keeps its thin unselected mark and no tick, and the chosen one, ticked, shows no
    // focus ring until it is focused.
    function test_aFocusedSwatchDoesNotLookChosen() {
        const host = make()
        host.drawer.display.selectColour("ink")
        const teal = find(host, "desktop.display.colour.teal")
        const ink = find(host, "desktop.display.colour.ink")
        teal.forceActiveFocus(Qt.TabFocusReason)
        const tealMark = findChild(teal, "selectionRing")
        const inkMark = findChild(ink, "selectionRing")
        compare(tealMark.border.width, 1)
        compare(tealMark.border.color, IceColor.line)
        compare(inkMark.border.width, 2)
        verify(findChild(ink, "selectionTick").visible)
        verify(!findChild(teal, "selectionTick").visible)
        compare(findChild(teal, "focusRing").opacity, 1)
        compare(findChild(ink, "focusRing").opacity, 0)
        verify(findChild(teal, "focusRing").width > tealMark.width, "the ring lies outside the mark")
        if (testShotDir !== "") {
            wait(100)
            grabImage(host).save(testShotDir + "/display-focused-swatch.png")
        }
    }

    // Not a check: runs only when QUOR_SHOT_DIR asks for pictures, and after the checks, so that
    // nothing a picture leaves behind (objects, the pointer) reaches them.
    TestCase {
        id: pictureCase
        name: "TranscriptDisplayDrawerShots"
        when: windowShown && testShotDir !== "" && checksEnded
        optional: testShotDir === ""

        // A turn after the checks end, so that their last report is out before this case starts.
        property bool checksEnded: false
        Timer { interval: 0; running: testCase.completed; onTriggered: pictureCase.checksEnded = true }

        function init() { testCase.init() }

        function test_zzPicture() {
            const host = testCase.make()
            wait(200)
            grabImage(host).save(testShotDir + "/display.png")
        }
    }
}
