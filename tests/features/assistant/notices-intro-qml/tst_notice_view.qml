import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

TestCase {
    id: testCase
    name: "AssistantNoticeView"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: viewComponent
        AssistantNoticeView {
            width: 320
            identifier: "desktop.assistant.notice"
        }
    }

    Component {
        id: areaComponent
        AssistantNoticeArea {
            width: 360
        }
    }

    function make(props) {
        const view = createTemporaryObject(viewComponent, testCase, props)
        verify(view)
        return view
    }

    function pixel(item, x, y) {
        const image = grabImage(item)
        return image.pixel(x, y)
    }

    function test_toneColours_data() {
        return [
            { tag: "error", tone: "error", fill: "#ffffff", border: "#b76756", text: "#b4232c" },
            { tag: "warning", tone: "warning", fill: "#f6ecd7", border: "#e8dcc0",
              text: "#8a5a00" },
            { tag: "info", tone: "info", fill: "#e7f5f8", border: "#d4e5ec", text: "#20374d" },
        ]
    }

    function test_toneColours(data) {
        const view = make({ tone: data.tone, title: "Title", detail: "Detail" })
        waitForRendering(view)
        // The fill inside the card, clear of its text; the 1-wide border is smoothed at the
        // edge, so its colour is read from the card.
        verify(Qt.colorEqual(pixel(view, view.width - 20, view.height / 2), data.fill),
               String(pixel(view, view.width - 20, view.height / 2)))
        verify(Qt.colorEqual(view.border.color, data.border))
        verify(Qt.colorEqual(findChild(view, "noticeTitle").color, data.text))
        verify(Qt.colorEqual(findChild(view, "noticeDetail").color, data.text))
    }

    function test_accessibleTextAndIdentifier() {
        const one = make({ tone: "error", title: "Couldn't reach the assistant." })
        compare(one.Accessible.name, "Couldn't reach the assistant.")
        compare(one.objectName, "desktop.assistant.notice")
        verify(!findChild(one, "noticeDetail").visible)

        const two = make({ tone: "info", title: "Paused.", detail: "Cancel the deletion." })
        compare(two.Accessible.name, "Paused. Cancel the deletion.")
        verify(findChild(two, "noticeDetail").visible)
        // The detail wraps and the card grows with it rather than cutting it.
        const oneLine = two.implicitHeight
        two.detail = "A much longer detail line that cannot fit on one line of this narrow card "
                     + "and so wraps onto further lines"
        tryVerify(() => two.implicitHeight > oneLine + 10)
    }

    function test_announcedOncePerShownText() {
        const before = Announcer.count
        const view = make({ tone: "warning", title: "Reconnecting…", detail: "Wait." })
        compare(Announcer.count, before + 1)
        compare(Announcer.lastText, "Reconnecting… Wait.")

        // Redrawn with the same text: no new announcement.
        view.title = "Reconnecting…"
        view.tone = "error"
        compare(Announcer.count, before + 1)

        view.detail = ""
        compare(Announcer.count, before + 2)
        compare(Announcer.lastText, "Reconnecting…")

        // Shown again after it was hidden: announced again.
        view.visible = false
        compare(Announcer.count, before + 2)
        view.visible = true
        compare(Announcer.count, before + 3)
    }

    function test_areaTakesNoRoomWithoutNotice() {
        const area = createTemporaryObject(areaComponent, testCase, { notice: null })
        verify(!area.visible)
        compare(area.implicitHeight, 0)
        verify(!findChild(area, "desktop.assistant.notice"))
    }

    function test_areaShowsTheRulesNotice_data() {
        return [
            { tag: "reconnecting beats failure",
              inputs: { lostConnection: true, streaming: true, lastFailure: "network" },
              tone: "warning", title: "common.reconnecting",
              detail: "desktop.assistant.reconnectingDetail" },
            { tag: "store failure", inputs: { lastFailure: "storeFailed" }, tone: "warning",
              title: "assistant.chat.error.storeFailed", detail: "" },
            { tag: "list form: account only",
              inputs: { showsOnlyBlockedCard: true, lastFailure: "network",
                        pendingDeletion: true },
              tone: "info", title: "desktop.ai.error.accountBlocked",
              detail: "desktop.assistant.blockedDetail" },
        ]
    }

    function test_areaShowsTheRulesNotice(data) {
        const area = createTemporaryObject(areaComponent, testCase,
                                           { notice: testSetup.notice(data.inputs) })
        const card = findChild(area, "desktop.assistant.notice")
        verify(card)
        compare(card.tone, data.tone)
        compare(card.title, testSetup.text(data.title))
        compare(card.detail, data.detail === "" ? "" : testSetup.text(data.detail))
        // Inset 20 at the sides and 18 below.
        compare(card.mapToItem(area, 0, 0).x, 20)
        compare(card.width, area.width - 40)
        compare(area.implicitHeight, card.implicitHeight + 18)
    }

    function test_areaAnnouncesANoticeThatComesBack() {
        const area = createTemporaryObject(areaComponent, testCase,
                                           { notice: testSetup.notice({ currentUnsaved: true }) })
        const before = Announcer.count
        area.notice = testSetup.notice({ currentUnsaved: true })
        compare(Announcer.count, before)
        area.notice = null
        verify(!area.visible)
        area.notice = testSetup.notice({ currentUnsaved: true })
        compare(Announcer.count, before + 1)
    }

    // Not a check: runs only when QUOR_SHOT_DIR asks for pictures, and after the checks, so that
    // nothing a picture leaves behind (objects, the pointer) reaches them.
    TestCase {
        id: pictureCase
        name: "AssistantNoticeViewShots"
        when: windowShown && testShotDir !== "" && checksEnded
        optional: testShotDir === ""

        // A turn after the checks end, so that their last report is out before this case starts.
        property bool checksEnded: false
        Timer { interval: 0; running: testCase.completed; onTriggered: pictureCase.checksEnded = true }

        // Pictures for a look by eye: QUOR_SHOT_DIR=/tmp/shots under xvfb-run.
        function test_zz_shots() {
            const cases = [
                { inputs: { lostConnection: true, streaming: true }, file: "notice-reconnecting" },
                { inputs: { lastFailure: "network" }, file: "notice-error" },
                { inputs: { currentUnsaved: true }, file: "notice-unsaved" },
                { inputs: { pendingDeletion: true }, file: "notice-blocked" },
            ]
            for (const c of cases) {
                const area = createTemporaryObject(areaComponent, testCase,
                                                   { notice: testSetup.notice(c.inputs), width: 300 })
                area.height = area.implicitHeight
                waitForRendering(area)
                grabImage(area).save(testShotDir + "/" + c.file + ".png")
            }
        }
    }
}
