import QtQuick
import QtTest
import QuorDesign

TestCase {
    id: testCase
    name: "Toast"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: hostComponent
        Item {
            property alias toast: toast
            property alias under: under
            property int clicks: 0
            width: 300
            height: 200
            MouseArea {
                id: under
                anchors.fill: parent
                onClicked: parent.clicks += 1
            }
            IceToast {
                id: toast
                anchors.fill: parent
                accessibilityIdentifier: "autoContext.toast"
            }
        }
    }

    function init() {
        IceToastTiming.visible = 300
    }

    function cleanup() {
        IceToastTiming.visible = 2000
    }

    function test_toastGoesAwayByItself() {
        const host = createTemporaryObject(hostComponent, testCase)
        host.toast.message = "Context applied"
        verify(host.toast.toast.visible)
        compare(host.toast.toast.Accessible.name, "Context applied")
        compare(host.toast.toast.objectName, "autoContext.toast")
        tryCompare(host.toast, "message", null, 10000)
        verify(!host.toast.toast.visible)
    }

    function test_newMessageRestartsTheFullTime() {
        const host = createTemporaryObject(hostComponent, testCase)
        // The first message would outlast the test: only a restart for the second, with the
        // time read anew, ends it. A slow machine cannot tip this either way.
        IceToastTiming.visible = 100000
        host.toast.message = "First"
        IceToastTiming.visible = 300
        host.toast.message = "Second"
        compare(host.toast.message, "Second")
        tryCompare(host.toast, "message", null, 10000)
    }

    function test_clearingByHandStopsTheTimer() {
        const host = createTemporaryObject(hostComponent, testCase)
        host.toast.message = "Soon gone"
        host.toast.message = null
        verify(!host.toast.toast.visible)
        let writes = 0
        host.toast.messageChanged.connect(() => writes += 1)
        wait(500)
        compare(writes, 0)
    }

    function test_clicksPassThroughTheToast() {
        const host = createTemporaryObject(hostComponent, testCase)
        host.toast.message = "Click through me"
        const t = host.toast.toast
        const p = t.mapToItem(host, t.width / 2, t.height / 2)
        mouseClick(host, p.x, p.y)
        compare(host.clicks, 1)
    }

    function test_bottomInset_data() {
        return [
            { tag: "no inset", inset: 0, gap: 24 },
            { tag: "inset 60", inset: 60, gap: 84 },
        ]
    }

    function test_bottomInset(data) {
        const host = createTemporaryObject(hostComponent, testCase)
        host.toast.bottomInset = data.inset
        host.toast.message = "Placed"
        const t = host.toast.toast
        compare(host.height - (t.y + t.height), data.gap)
    }

    function test_longMessageWrapsInsideThePadding() {
        const host = createTemporaryObject(hostComponent, testCase)
        host.toast.message = "A message that is far longer than the host is wide, so it has to wrap onto further lines"
        const t = host.toast.toast
        verify(t.width <= host.width)
        verify(t.height > 40)
    }

    function test_newMessagesAreAnnounced() {
        const host = createTemporaryObject(hostComponent, testCase)
        const before = IceAnnouncer.layoutChanges
        host.toast.message = "One"
        host.toast.message = null
        compare(IceAnnouncer.layoutChanges, before + 1)
    }

    function test_theSameTextAgainIsNoChange() {
        const host = createTemporaryObject(hostComponent, testCase)
        const announced = IceAnnouncer.layoutChanges
        host.toast.message = "Context applied"
        // A restart would read this far longer time; the toast must still go at the first one.
        IceToastTiming.visible = 100000
        host.toast.message = "Context applied"
        compare(IceAnnouncer.layoutChanges, announced + 1)
        tryCompare(host.toast, "message", null, 10000)

        // A different text is a change: it restarts the time (now the long one) and is announced.
        IceToastTiming.visible = 300
        host.toast.message = "First"
        IceToastTiming.visible = 100000
        host.toast.message = "Second"
        compare(IceAnnouncer.layoutChanges, announced + 3)
        wait(600)
        compare(host.toast.message, "Second")
    }
}
