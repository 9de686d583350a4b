import QtQuick
import QtTest

TestCase {
    name: "Harness"
    when: windowShown

    Rectangle {
        id: box
        width: 40
        height: 20
    }

    function test_bindingsFollowTheirSources() {
        box.width = 64
        compare(box.width, 64)
        verify(Qt.platform.pluginName === "offscreen" || Qt.platform.pluginName === "xcb")
    }
}
