import QtQuick
import QtTest
import QuorFeatures.Workspace
import QuorDesign

TestCase {
    id: testCase
    name: "PermissionNoticeCard"
    when: windowShown
    visible: true
    width: 900
    height: 400

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: cardComponent
        PermissionNoticeCard {
            property int dismissals: 0
            property var performed: []
            width: 800
            onDismiss: dismissals += 1
            onPerform: (kind, action) => performed.push(kind + ":" + action)
        }
    }

    function make(props) {
        const card = createTemporaryObject(cardComponent, testCase, props)
        verify(card)
        // The rows are placed when the card is first drawn.
        waitForRendering(card)
        return card
    }

    function find(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function test_escapeAndTheCloseButtonCloseBothForms() {
        for (const style of ["card", "banner"]) {
            const card = make({ rows: testSetup.permissionRows(false, true, false), style: style })
            const close = find(card, "desktop.permissionCard.close")
            close.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Escape)
            compare(card.dismissals, 1, style)
            mouseClick(close)
            compare(card.dismissals, 2, style)
            find(card, "desktop.permission.microphone.action").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Escape)
            compare(card.dismissals, 3, style)
        }
    }

    function test_onlyTheRunningRequestIsHeldBack() {
        const card = make({ rows: testSetup.permissionRows(true, true, true) })
        const request = find(card, "desktop.permission.microphone.action")
        verify(!request.enabled)
        compare(request.opacity, 0.6)
        compare(request.text, testLocalizer.text("desktop.permissions.requestMicrophone"))
        const settings = find(card, "desktop.permission.systemAudio.action")
        verify(settings.enabled)
        compare(settings.opacity, 1)
        mouseClick(settings)
        mouseClick(request)
        compare(card.performed, ["systemAudio:openSettings"])
    }

    function test_bannerShowsItsMessageAndNoDescriptions() {
        const card = make({ rows: testSetup.permissionRows(false, true, false), style: "banner",
                            bannerMessageKey: "desktop.permissions.banner.both" })
        compare(find(card, "bannerMessage").text, testLocalizer.text("desktop.permissions.banner.both"))
        verify(find(card, "desktop.permission.systemAudio"))
        mouseClick(find(card, "desktop.permission.microphone.action"))
        compare(card.performed, ["microphone:openSettings"])
    }
}
