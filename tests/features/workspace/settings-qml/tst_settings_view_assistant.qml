import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Workspace

TestCase {
    id: testCase
    name: "DesktopSettingsViewAssistant"
    when: windowShown
    visible: true
    width: 1136
    height: 800

    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: viewComponent
        DesktopSettingsView {
            anchors.fill: parent
            navigation: testNavigation
            account: null
            auth: null
            session: testSession
            virtualMic: null
            interpreter: null
            settings: testSettings
            desktop: testDesktop
            fastActions: testFastActions
            presenter: null
            actions: testActions
            update: testUpdate
        }
    }

    function make() {
        testSetup.reset(2)
        testNavigation.openPage("assistant")
        const view = createTemporaryObject(viewComponent, testCase)
        verify(view)
        tryVerify(() => view.pageLoader.item !== null)
        return view
    }

    // The editor is drawn over the whole view, sidebar included, and only on the assistant page;
    // another page removes it, and coming back shows no dialog.
    function test_theDialogLayerLivesOnlyOnTheAssistantPage() {
        const view = make()
        const page = view.pageLoader.item
        page.addButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        const modals = view.assistantModals.item
        verify(modals.shownDialog)
        compare(modals.width, view.width)

        testNavigation.openPage("general")
        tryVerify(() => !view.assistantModals.active)
        compare(view.assistantDialog.kind, "", "leaving the page clears its dialog")

        testNavigation.openPage("assistant")
        tryVerify(() => view.assistantModals.item !== null)
        verify(!view.assistantModals.item.shownDialog)
    }

    function test_escapeClosesTheLibraryAndTheFocusGoesBack() {
        const view = make()
        const page = view.pageLoader.item
        page.libraryButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(view.assistantDialog.kind, "library")
        keyClick(Qt.Key_Escape)
        compare(view.assistantDialog.kind, "")
        tryVerify(() => page.libraryButton.activeFocus)
    }
}
