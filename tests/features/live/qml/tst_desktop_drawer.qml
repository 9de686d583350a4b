import QtQuick
import QtTest
import QuorFeatures.Live
import QuorDesign

TestCase {
    id: testCase
    name: "DesktopDrawer"
    when: windowShown
    visible: true
    width: 1100
    height: 700

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: drawerComponent
        Item {
            property int closes: 0
            readonly property alias drawer: drawer
            anchors.fill: parent
            DesktopDrawer {
                id: drawer
                title: "Title"
                subtitle: "A subtitle"
                onCloseRequested: parent.closes += 1
                Rectangle { implicitHeight: 2000; implicitWidth: 10; color: "transparent" }
            }
        }
    }

    function make() {
        const host = createTemporaryObject(drawerComponent, testCase)
        verify(host)
        return host
    }

    function test_focusStartsOnTheCloseButtonAndEscapeCloses() {
        const host = make()
        tryVerify(() => host.drawer.closeButton.activeFocus)
        keyClick(Qt.Key_Escape)
        compare(host.closes, 1)
        compare(host.drawer.closeButton.Accessible.name, "Close")
        compare(host.drawer.panel.objectName, "desktop.drawer")
    }

    function test_theScrimAndTheCloseButtonClose() {
        const host = make()
        mouseClick(host, 100, 300)
        compare(host.closes, 1)
        mouseClick(host.drawer.closeButton)
        compare(host.closes, 2)
        // The panel itself outside any control does nothing.
        mouseClick(host.drawer.panel, 200, host.drawer.panel.height - 40)
        compare(host.closes, 2)
        compare(host.drawer.panel.width, 530)
    }

    // Not a check: runs only when QUOR_SHOT_DIR asks for pictures, and after the checks, so that
    // nothing a picture leaves behind (objects, the pointer) reaches them.
    TestCase {
        id: pictureCase
        name: "DesktopDrawerShots"
        when: windowShown && testShotDir !== "" && checksEnded
        optional: testShotDir === ""

        // A turn after the checks end, so that their last report is out before this case starts.
        property bool checksEnded: false
        Timer { interval: 0; running: testCase.completed; onTriggered: pictureCase.checksEnded = true }

        function test_zzPicture() {
            const host = testCase.make()
            wait(200)
            grabImage(host).save(testShotDir + "/shell.png")
        }
    }
}
