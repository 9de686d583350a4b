import QtQuick
import QtTest
import QuorFeatures.Live
import QuorDesign

TestCase {
    id: testCase
    name: "StatusBadge"
    when: windowShown
    visible: true
    width: 400
    height: 60

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: badgeComponent
        StatusBadge {
            width: 400
            session: testSession
        }
    }

    function test_anIdleSessionShowsItsTextAndNoAction() {
        const badge = createTemporaryObject(badgeComponent, testCase)
        verify(badge)
        compare(findChild(badge, "badgeText").text, testLocalizer.text("session.state.idle"))
        verify(!findChild(badge, "badgeAction").visible)
        compare(badge.badge.dot, "muted")
        testLocalizer.language = "vi"
        compare(findChild(badge, "badgeText").text, testLocalizer.textIn("vi", "session.state.idle"))
        testLocalizer.language = "en"
    }
}
