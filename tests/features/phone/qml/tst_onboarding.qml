import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Phone

Item {
    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    width: 390
    height: 720

    Component {
        id: viewComponent
        OnboardingView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "Onboarding"
        when: windowShown

        function make(model) {
            const view = createTemporaryObject(viewComponent, parent, {model: model})
            verify(view)
            return view
        }

        function test_pagesBackAndNext() {
            const view = make(testDesktopOnboarding)
            const back = findChild(view, "backButton")
            const next = findChild(view, "nextButton")
            compare(back.opacity, 0)
            compare(back.enabled, false)
            compare(back.Accessible.ignored, true)
            const nextX = next.mapToItem(view, 0, 0).x
            compare(findChild(view, "indicator").Accessible.name, "Page 1 of 3")
            mouseClick(next)
            compare(view.page, 1)
            compare(back.opacity, 1)
            compare(next.mapToItem(view, 0, 0).x, nextX)  // the back button kept its place
            mouseClick(back)
            compare(view.page, 0)
            view.back()
            compare(view.page, 0)
        }

        function test_keysMoveThroughThePages() {
            const view = make(testDesktopOnboarding)
            const next = findChild(view, "nextButton")
            next.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(view.page, 1)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)  // back to the back button, now shown
            const back = findChild(view, "backButton")
            tryCompare(back, "activeFocus", true)
            keyClick(Qt.Key_Space)
            compare(view.page, 0)
        }

        function test_lastPageFinishes() {
            const view = make(testDesktopOnboarding)
            const spy = createTemporaryObject(spyComponent, view, {target: view, signalName: "finished"})
            const next = findChild(view, "nextButton")
            mouseClick(next)
            mouseClick(next)
            compare(view.page, 2)
            compare(next.text, "Start")
            mouseClick(next)
            compare(spy.count, 1)
            compare(view.page, 2)
        }

        function test_permissionRowsByPlatform() {
            const desktop = make(testDesktopOnboarding)
            desktop.page = 1
            compare(findChild(desktop, "systemAudioRow").visible, true)
            compare(findChild(desktop, "broadcastRow").visible, false)
            const request = findChild(desktop, "requestSystemAudio")
            compare(request.visible, true)
            mouseClick(request)
            tryCompare(testSetup, "systemAudioRequests", 1)
            compare(desktop.page, 1)
            const phone = make(testPhoneOnboarding)
            phone.page = 1
            compare(findChild(phone, "systemAudioRow").visible, false)
            compare(findChild(phone, "requestSystemAudio").visible, false)
            compare(findChild(phone, "broadcastRow").visible, true)
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
