import QtQuick
import QtQuick.Controls.Basic
import QtTest
import QuorFeatures.Workspace
import QuorDesign

TestCase {
    id: testCase
    name: "AssistantColumn"
    when: windowShown
    visible: true
    width: 1400
    height: 800

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    QtObject {
        id: longCaption
        function text(key) {
            return key === "desktop.assistant.title" ? "A rather long localised assistant caption"
                                                     : key
        }
    }

    Component {
        id: columnComponent
        AssistantColumn {
            height: 700
            desktop: testWorkspace.desktop
            expanded: Rectangle {
                objectName: "fakePanel"
                color: "red"
                Button {
                    objectName: "fakeCollapse"
                    focusPolicy: Qt.StrongFocus
                    onClicked: testWorkspace.desktop.assistantCollapsed = true
                }
            }
        }
    }

    Component {
        id: viewComponent
        WorkspaceView {
            height: 800
            workspace: testWorkspace
            navigation: testNavigation
            settings: testSettings
            topics: testTopics
        }
    }

    property int displays: 0
    property int contexts: 0

    function init() {
        testNavigation.resetRoute()
        testSetup.setSession("idle", false)
        testWorkspace.desktop.assistantCollapsed = false
        displays = 0
        contexts = 0
    }

    function cleanup() {
        Texts.localizer = testLocalizer
        testWorkspace.desktop.assistantCollapsed = false
        testNavigation.resetRoute()
    }

    function make(props) {
        const all = Object.assign({ assistant: testPanel.panel, windowWidth: 1360,
                                    displayAction: () => ++testCase.displays,
                                    contextAction: () => ++testCase.contexts }, props || {})
        const column = createTemporaryObject(columnComponent, testCase, all)
        verify(column)
        return column
    }

    function find(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function shows(column, name) {
        const found = findChild(column, name)
        return found !== null && found.visible
    }

    function test_nothingIsDrawnWithoutAnAssistant() {
        const column = make({ assistant: null })
        verify(!column.visible)
        compare(column.width, 0)
        verify(!findChild(column, "desktop.column"))
        verify(!findChild(column, "desktop.rail"))

        const view = createTemporaryObject(viewComponent, testCase, { width: 1360 })
        const inView = find(view, "assistantColumn")
        verify(!inView.visible)
        compare(inView.width, 0)
        compare(find(view, "mainColumn").width, 1360)
    }

    function test_widthFollowsTheWindowAndTheSetting_data() {
        return [
            { tag: "narrow 900", window: 900, collapsed: false, width: 290 },
            { tag: "1150 is narrow", window: 1150, collapsed: false, width: 290 },
            { tag: "1151 is wide", window: 1151, collapsed: false, width: 332 },
            { tag: "wide 1600", window: 1600, collapsed: false, width: 332 },
            { tag: "rail when narrow", window: 900, collapsed: true, width: 76 },
            { tag: "rail when wide", window: 1600, collapsed: true, width: 76 },
        ]
    }

    function test_widthFollowsTheWindowAndTheSetting(data) {
        testWorkspace.desktop.assistantCollapsed = data.collapsed
        const column = make({ windowWidth: data.window })
        compare(column.width, data.width)
        const form = find(column, data.collapsed ? "desktop.rail" : "desktop.column")
        compare(form.width, data.width)
        compare(form.height, 700)
        verify(!findChild(column, data.collapsed ? "desktop.column" : "desktop.rail"))
        compare(!!findChild(column, "fakePanel"), !data.collapsed)
        const divider = find(form, "divider")
        compare(divider.width, 1)
        compare(divider.height, 700)
        compare(divider.color, Qt.rgba(212 / 255, 229 / 255, 236 / 255, 1))
    }

    function test_settingChangesRedrawTheColumn() {
        const column = make({ windowWidth: 1600 })
        verify(findChild(column, "fakePanel"))
        testWorkspace.desktop.assistantCollapsed = true
        compare(column.width, 76)
        tryVerify(() => !findChild(column, "fakePanel"))
        verify(findChild(column, "desktop.rail"))
    }

    function test_expandByMouseAndByKeyboard_data() {
        return [
            { tag: "click", key: 0 },
            { tag: "space", key: Qt.Key_Space },
            { tag: "return", key: Qt.Key_Return },
        ]
    }

    function test_expandByMouseAndByKeyboard(data) {
        testWorkspace.desktop.assistantCollapsed = true
        const column = make({ windowWidth: 1600 })
        const expand = find(column, "desktop.rail.expand")
        verify(expand.visible)
        compare(expand.width, 44)
        compare(expand.Accessible.name, testLocalizer.text("desktop.assistant.expand"))
        if (data.key === 0) {
            mouseClick(expand)
        } else {
            expand.forceActiveFocus(Qt.TabFocusReason)
            verify(expand.activeFocus)
            keyClick(data.key)
        }
        verify(!testWorkspace.desktop.assistantCollapsed)
        compare(column.width, 332)
        verify(findChild(column, "fakePanel"))
    }

    // Hiding the panel by keyboard leaves the keys on the rail's button that shows it again, and
    // that button on the panel's first control, each with its ring.
    function test_theKeysMoveBetweenThePanelAndTheRail() {
        const column = make()
        const collapse = find(column, "fakeCollapse")
        collapse.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        verify(testWorkspace.desktop.assistantCollapsed)
        const expand = find(column, "desktop.rail.expand")
        tryVerify(() => expand.activeFocus)
        verify(expand.visualFocus)
        keyClick(Qt.Key_Space)
        verify(!testWorkspace.desktop.assistantCollapsed)
        tryVerify(() => find(column, "fakeCollapse").activeFocus)
    }

    function test_withoutExpandTheRailStaysAndTheOrbIsDecoration() {
        const column = make({ canExpand: false })
        compare(column.width, 76)
        verify(!findChild(column, "fakePanel"))
        verify(!shows(column, "desktop.rail.expand"))
        const orb = find(column, "railOrb")
        verify(orb.visible)
        verify(orb.Accessible.ignored)
        mouseClick(orb)
        verify(!testWorkspace.desktop.assistantCollapsed)
        compare(column.width, 76)
    }

    function test_railButtonsFollowTheirActions_data() {
        return [
            { tag: "both", display: true, context: true },
            { tag: "context only", display: false, context: true },
            { tag: "display only", display: true, context: false },
            { tag: "neither", display: false, context: false },
        ]
    }

    function test_railButtonsFollowTheirActions(data) {
        testWorkspace.desktop.assistantCollapsed = true
        const column = make({
            displayAction: data.display ? () => ++testCase.displays : null,
            contextAction: data.context ? () => ++testCase.contexts : null,
        })
        compare(shows(column, "railButtons"), data.display || data.context)
        compare(shows(column, "desktop.rail.display"), data.display)
        compare(shows(column, "desktop.rail.context"), data.context)
        for (const name of ["desktop.rail.display", "desktop.rail.context"]) {
            if (!shows(column, name))
                continue
            const button = find(column, name)
            compare(button.width, 44)
            compare(button.height, 44)
            // The whole square is the hit area, not only the drawn symbol.
            mouseClick(button, 3, 3)
        }
        compare(displays, data.display ? 1 : 0)
        compare(contexts, data.context ? 1 : 0)
        verify(testWorkspace.desktop.assistantCollapsed)
    }

    function test_railButtonsAnswerTheKeyboard() {
        testWorkspace.desktop.assistantCollapsed = true
        const column = make()
        const context = find(column, "desktop.rail.context")
        context.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(contexts, 2)
        compare(displays, 0)
    }

    function test_longCaptionKeepsItsSizeInItsFrame() {
        testWorkspace.desktop.assistantCollapsed = true
        Texts.localizer = longCaption
        const column = make({})
        const frame = find(column, "railCaptionFrame")
        compare(frame.width, 16)
        compare(frame.height, 120)
        const caption = find(column, "railCaption")
        compare(caption.rotation, 90)
        compare(caption.width, caption.implicitWidth)
        verify(caption.lineCount === 1)
        verify(!caption.truncated)
    }

    function test_workspacePlacesTheColumnAtItsTrailingSide() {
        const view = createTemporaryObject(viewComponent, testCase,
                                           { width: 1360, assistant: testPanel.panel })
        const column = find(view, "assistantColumn")
        verify(column.visible)
        compare(column.width, 332)
        compare(column.x, 1360 - 332)
        compare(find(view, "mainColumn").width, 1360 - 332)
        view.width = 1100
        compare(column.width, 290)

        testWorkspace.desktop.assistantCollapsed = true
        compare(column.width, 76)
        mouseClick(find(view, "desktop.rail.display"))
        compare(testNavigation.drawerName, "display")
        testWorkspace.closeDrawer()
        mouseClick(find(view, "desktop.rail.context"))
        compare(testNavigation.drawerName, "context")
    }
}
