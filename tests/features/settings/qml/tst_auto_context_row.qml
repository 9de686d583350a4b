import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Settings

TestCase {
    id: testCase
    name: "AutoContextSettingRow"
    when: windowShown
    visible: true
    width: 480
    height: 400

    Component {
        id: rowComponent
        AutoContextSettingRow { width: 440 }
    }
    Component {
        id: fieldComponent
        TextInput { width: 100; height: 20; text: "before" }
    }

    function make(props) {
        const row = createTemporaryObject(rowComponent, testCase, props)
        verify(row)
        return row
    }

    function test_aFreshInstallationIsOffAndTheSwitchStoresAndSaves() {
        const settings = fixtures.makeSettings()
        const row = make({ settings: settings })
        const toggle = findChild(row, "settings.autoContext")
        verify(toggle)
        compare(toggle.checked, false)
        compare(fixtures.storedAutoContext(settings), "absent")
        mouseClick(toggle)
        compare(settings.autoOptimizeContext, true)
        compare(fixtures.storedAutoContext(settings), "true")
        mouseClick(toggle)
        compare(settings.autoOptimizeContext, false)
        compare(fixtures.storedAutoContext(settings), "false")
    }

    function test_aChangeMadeElsewhereMovesTheSwitch() {
        const settings = fixtures.makeSettings()
        const row = make({ settings: settings })
        settings.autoOptimizeContext = true
        compare(row.toggle.checked, true)
        // Still bound after the user switched it.
        mouseClick(row.toggle)
        settings.autoOptimizeContext = true
        compare(row.toggle.checked, true)
    }

    function test_bothPlacementsDrawTheSameSection_data() {
        return [{ tag: "settings", placement: AutoContextSettingRow.Placement.Settings },
                { tag: "topic sheet", placement: AutoContextSettingRow.Placement.TopicSheet }]
    }

    function test_bothPlacementsDrawTheSameSection(data) {
        const row = make({ settings: fixtures.makeSettings(), placement: data.placement })
        const toggle = findChild(row, "settings.autoContext")
        compare(toggle.Accessible.name, "autoContext.toggle")
        compare(findChild(row, "settings.autoContext.hint").text, "autoContext.hint")
        compare(row.implicitHeight > toggle.height, true)
    }

    function test_tabReachesTheSwitchAndShowsItsFocus() {
        const field = createTemporaryObject(fieldComponent, testCase)
        const row = make({ settings: fixtures.makeSettings(), y: 40 })
        field.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(row.toggle.activeFocus, "Tab reaches the switch")
        verify(findChild(row.toggle, "focusRing").opacity === 1, "the focus is drawn")
        keyClick(Qt.Key_Space)
        compare(row.settings.autoOptimizeContext, true)
    }
}
