import QtQuick
import QtTest
import QuorFeatures.Assistant
import QuorDesign

TestCase {
    id: testCase
    name: "AssistantIntro"
    when: windowShown
    visible: true
    width: 400
    height: 700

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: introComponent
        AssistantIntro {
            width: 300
            fastActions: testFastActions
            uiLanguage: "en"
            target: "vi"
        }
    }

    Component {
        id: styleComponent
        Item {
            width: 300
            height: 60
            property alias button: button
            AssistantHintButtonStyle {
                id: button
                width: parent.width
                text: "New chat"
                contentItem: Text { text: button.text }
            }
        }
    }

    SignalSpy { id: hintSpy; signalName: "hint" }

    function cleanup() { Texts.localizer = testLocalizer }

    function init() {
        testSetup.restoreDefaultActions()
    }

    function make(props) {
        const intro = createTemporaryObject(introComponent, testCase, props)
        verify(intro)
        hintSpy.clear()
        hintSpy.target = intro
        return intro
    }

    // The hint buttons in their order on screen.
    function hints(intro) {
        const column = findChild(intro, "introHints")
        const out = []
        for (let i = 0; i < column.children.length; ++i) {
            const child = column.children[i]
            if (child.objectName === "desktop.assistant.hint")
                out.push(child)
        }
        return out.sort((a, b) => a.y - b.y)
    }

    function test_oneHintPerSwitchedOnActionInOrder() {
        testSetup.setActions([
            { id: "b", icon: "lightbulb", name: "Summarise for {my_language}" },
            { id: "off", icon: "quiz", name: "Switched off", enabled: false },
            { id: "a", icon: "no-such-icon", name: "Plain" },
        ])
        const intro = make()
        const buttons = hints(intro)
        compare(buttons.length, 2)
        compare(buttons[0].Accessible.name, "Summarise for Vietnamese")
        compare(buttons[1].Accessible.name, "Plain")
        compare(findChild(buttons[0], "hintSymbol").name, "lightbulb")
        // An icon key outside the table draws the fallback.
        compare(findChild(buttons[1], "hintSymbol").name, "sparkles")

        mouseClick(buttons[1])
        compare(hintSpy.count, 1)
        compare(hintSpy.signalArguments[0][0], "a")
    }

    function test_builtInHintsShowTheirTitles() {
        const intro = make()
        const names = hints(intro).map(b => b.Accessible.name)
        compare(names, ["Help me answer", "Explain this", "Translate to Vietnamese",
                        "Correct my sentence"])
        // The hints follow the list as it changes.
        testSetup.setActions([{ id: "x", icon: "quiz", name: "Only one" }])
        compare(hints(intro).map(b => b.Accessible.name), ["Only one"])
    }

    function test_withoutHintsTheNoteFollowsTheBody() {
        testSetup.setActions([])
        const intro = make()
        compare(hints(intro).length, 0)
        const body = findChild(intro, "introBody")
        const note = findChild(intro, "introContextNote")
        compare(note.mapToItem(intro, 0, 0).y, body.mapToItem(intro, 0, 0).y + body.height + 52)
    }

    function test_longTextsWrapInsideTheirFrames() {
        testSetup.setActions([{ id: "long", icon: "quiz",
                                name: "A hint with a name far too long for one line of the panel" }])
        const longBody = {
            text: key => key === "desktop.assistant.introBody"
                ? "A body text long enough to need several lines in a frame of this width" : key
        }
        Texts.localizer = longBody
        const intro = make({ width: 380 })
        const body = findChild(intro, "introBody")
        compare(body.width, 245)
        verify(body.lineCount > 1)
        verify(body.contentWidth <= 245)

        intro.width = 220
        const button = hints(intro)[0]
        const name = findChild(button, "hintName")
        tryVerify(() => name.lineCount > 1)
        tryVerify(() => button.height >= name.height)
        const note = findChild(intro, "introContextNote")
        tryVerify(() => note.mapToItem(intro, 0, 0).y
                        === button.mapToItem(intro, 0, 0).y + button.height + 22)
    }

    function test_keyboardMovesToHintsAndPressesThem() {
        const intro = make()
        const buttons = hints(intro)
        buttons[0].forceActiveFocus(Qt.TabFocusReason)
        verify(buttons[0].visualFocus)
        verify(findChild(buttons[0], "focusRing").opacity > 0)
        keyClick(Qt.Key_Tab)
        verify(buttons[1].activeFocus)
        verify(findChild(buttons[0], "focusRing").opacity === 0)

        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(hintSpy.count, 3)
        for (let i = 0; i < 3; ++i)
            compare(hintSpy.signalArguments[i][0], "explain")
    }

    function test_pressedFillAndReleaseOutside() {
        const intro = make()
        const button = hints(intro)[0]
        const background = findChild(button, "hintBackground")
        verify(Qt.colorEqual(background.color, "#ffffff"))
        mousePress(button, 20, button.height / 2)
        verify(Qt.colorEqual(background.color, "#e7f5f8"))
        mouseMove(button, 20, button.height + 40)
        mouseRelease(button, 20, button.height + 40)
        verify(Qt.colorEqual(background.color, "#ffffff"))
        compare(hintSpy.count, 0)
    }

    function test_styleInsideADisabledRegion() {
        const holder = createTemporaryObject(styleComponent, testCase)
        let count = 0
        holder.button.clicked.connect(() => ++count)
        compare(holder.button.height, 43)
        mouseClick(holder.button)
        compare(count, 1)
        holder.enabled = false
        compare(holder.button.opacity, 0.6)
        mouseClick(holder.button)
        holder.button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(count, 1)
    }

    // Not a check: runs only when QUOR_SHOT_DIR asks for pictures, and after the checks, so that
    // nothing a picture leaves behind (objects, the pointer) reaches them.
    TestCase {
        id: pictureCase
        name: "AssistantIntroShots"
        when: windowShown && testShotDir !== "" && checksEnded
        optional: testShotDir === ""

        // A turn after the checks end, so that their last report is out before this case starts.
        property bool checksEnded: false
        Timer { interval: 0; running: testCase.completed; onTriggered: pictureCase.checksEnded = true }

        function init() { testCase.init() }

        // Pictures for a look by eye: QUOR_SHOT_DIR=/tmp/shots under xvfb-run.
        function test_zz_shots() {
            const intro = testCase.make()
            intro.height = intro.implicitHeight
            testCase.hints(intro)[1].forceActiveFocus(Qt.TabFocusReason)
            waitForRendering(intro)
            grabImage(intro).save(testShotDir + "/intro.png")
            testSetup.setActions([])
            waitForRendering(intro)
            intro.height = intro.implicitHeight
            waitForRendering(intro)
            grabImage(intro).save(testShotDir + "/intro-empty.png")
            testSetup.setActions([{ id: "long", icon: "quiz",
                                    name: "A hint with a name far too long for one line of the panel" }])
            waitForRendering(intro)
            intro.height = intro.implicitHeight
            waitForRendering(intro)
            grabImage(intro).save(testShotDir + "/intro-long.png")
        }
    }
}
