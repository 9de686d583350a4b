import QtQuick
import QtTest
import QuorFeatures.Settings

TestCase {
    id: testCase
    name: "LanguagePicker"
    when: windowShown
    visible: true
    width: 420
    height: 700

    Component {
        id: pickerComponent
        LanguagePicker {
            property var choices: []
            property int closes: 0
            width: 420
            height: 700
            model.displayLocale: "en_US"
            catalog: ["fr", "de", "en", "vi"]
            recent: ["vi", "de"]
            onLanguageChosen: choice => choices = choices.concat([choice])
            onDismissed: closes += 1
        }
    }

    function make(props) {
        const picker = createTemporaryObject(pickerComponent, testCase, props || {})
        verify(picker)
        return picker
    }

    function rowTitles(picker) {
        return picker.model.rows.map(r => r.kind + ":" + r.title)
    }

    function test_rowsOfAFreshPicker() {
        const picker = make({ includesAuto: true, selected: "de" })
        compare(rowTitles(picker), [
            "auto:languages.auto",
            "recent:Tiếng Việt", "recent:Deutsch",
            // Sorted by the English names: English, French, German, Vietnamese.
            "language:English", "language:Français", "language:Deutsch", "language:Tiếng Việt",
        ])
        const de = picker.model.rows.filter(r => r.code === "de")
        compare(de.length, 2)
        verify(de.every(r => r.isSelected && r.subtitle === "German"))
        compare(picker.model.rows.find(r => r.code === "en").subtitle, undefined)
        verify(findChild(picker, "recentHeader").visible)
    }

    function test_searchHidesRecentAndFilters() {
        const picker = make()
        const field = findChild(picker, "searchInput")
        field.text = "ger"
        compare(rowTitles(picker), ["language:Deutsch"])
        compare(findChild(picker, "recentHeader"), null)
        field.text = "   "
        compare(picker.model.rows.length, 0)
        verify(findChild(picker, "noResults").visible)
    }

    function test_autoRowNeedsIncludesAuto() {
        const picker = make({ includesAuto: false, selected: "auto" })
        verify(picker.model.rows.every(r => r.kind !== "auto" && !r.isSelected))
    }

    function test_choosingARowReportsOnceAndCloses() {
        const picker = make({ disabled: "fr" })
        const fr = findChild(picker, "languages.row.fr")
        verify(fr)
        verify(!fr.enabled)
        mouseClick(fr)
        compare(picker.choices, [])
        compare(picker.closes, 0)

        const en = findChild(picker, "languages.row.en")
        mouseClick(en)
        compare(picker.choices, ["en"])
        compare(picker.closes, 1)
    }

    // Down from the query lands on the first row, whose focus ring the list's clip leaves whole.
    function test_downLeavesTheSearchForTheFirstRow_data() {
        return [
            { tag: "automatic row", props: { includesAuto: true }, first: "languages.row.auto" },
            { tag: "a search's first match", props: {}, query: "e", first: "languages.row.en" },
        ]
    }

    function test_downLeavesTheSearchForTheFirstRow(data) {
        const picker = make(data.props)
        const field = findChild(picker, "searchInput")
        field.forceActiveFocus(Qt.TabFocusReason)
        if (data.query)
            field.text = data.query
        keyClick(Qt.Key_Down)
        const first = findChild(picker, data.first)
        tryVerify(() => first.activeFocus)
        verify(first.visualFocus)
        const list = findChild(picker, "languageList")
        const ring = findChild(first, "focusRing")
        compare(ring.opacity, 1)
        verify(ring.mapToItem(list, 0, 0).y >= 0, "the ring's top is inside the list")
    }

    function test_closeButtonDismisses() {
        const picker = make()
        mouseClick(findChild(picker, "closeButton"))
        compare(picker.closes, 1)
        compare(picker.choices, [])
    }
}
