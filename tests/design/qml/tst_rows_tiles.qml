import QtQuick
import QtTest
import QuorDesign

TestCase {
    id: testCase
    name: "RowsAndTiles"
    when: windowShown
    visible: true
    width: 500
    height: 400

    Component {
        id: rowComponent
        IceSelectableRow {
            property int runs: 0
            width: 400
            title: "settings.language"
            onClicked: runs += 1
        }
    }

    Component {
        id: tilesComponent
        IceSizeTiles {
            width: 420
            options: [
                { value: "small", label: "Small", sampleSize: 14, accessibilityIdentifier: "size.small" },
                { value: "medium", label: "Medium", sampleSize: 18, accessibilityIdentifier: "size.medium" },
                { value: "large", label: "Large", sampleSize: 60, accessibilityIdentifier: "size.large" },
            ]
            selection: "small"
        }
    }

    // Text keeps 8-bit colour channels, so compare to the nearest step.
    function sameColor(a, b) {
        const near = (x, y) => Math.abs(x - y) <= 1 / 255
        return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a)
    }

    function test_rowHeightAndSubtitleSpacing() {
        const row = createTemporaryObject(rowComponent, testCase)
        compare(row.height, 44)
        const title = findChild(row, "rowTitle")
        compare(title.text, "settings.language")  // shown verbatim
        row.subtitle = "Tiếng Việt"
        const subtitle = findChild(row, "rowSubtitle")
        waitForRendering(row)
        compare(subtitle.y - (title.y + title.height), 2)
    }

    function test_clickAnywhereInTheRowActivatesIt() {
        const row = createTemporaryObject(rowComponent, testCase, { isSelected: true })
        mouseClick(row, row.width * 0.7, row.height / 2)
        mouseClick(row, 1, 1)
        compare(row.runs, 2)
        verify(findChild(row, "checkmark").visible)
        verify(row.Accessible.selected)
    }

    function test_disabledRowIsFadedAndInert() {
        const row = createTemporaryObject(rowComponent, testCase,
                                          { isDisabled: true, isSelected: true, subtitle: "x" })
        mouseClick(row)
        compare(row.runs, 0)
        const faded = IceColor.withOpacity(IceColor.muted, 0.5)
        verify(sameColor(findChild(row, "rowTitle").color, faded))
        verify(sameColor(findChild(row, "rowSubtitle").color, faded))
        const check = findChild(row, "checkmark")
        verify(check.visible)
        compare(check.color, IceColor.accent)
    }

    function test_tilesFollowTheSelection() {
        const tiles = createTemporaryObject(tilesComponent, testCase)
        const small = findChild(tiles, "size.small")
        const medium = findChild(tiles, "size.medium")
        verify(small.selected)
        compare(small.background.color, IceColor.accentTint)
        compare(small.background.border.color, IceColor.accent)
        verify(!medium.selected)
        compare(medium.background.color, IceColor.surface)
        mouseClick(medium)
        compare(tiles.selection, "medium")
        verify(medium.selected && !small.selected)
        verify(medium.Accessible.selected)
    }

    function test_selectionMatchingNoneOrSeveral() {
        const tiles = createTemporaryObject(tilesComponent, testCase, { selection: "huge" })
        verify(!findChild(tiles, "size.small").selected)
        verify(!findChild(tiles, "size.large").selected)
        tiles.options = [
            { value: 1, label: "A", sampleSize: 12, accessibilityIdentifier: "a" },
            { value: 1, label: "B", sampleSize: 12, accessibilityIdentifier: "b" },
        ]
        tiles.selection = 1
        verify(findChild(tiles, "a").selected && findChild(tiles, "b").selected)
    }

    function test_tilesShareWidthAndGrowForLargeSamples() {
        const tiles = createTemporaryObject(tilesComponent, testCase)
        waitForRendering(tiles)
        const small = findChild(tiles, "size.small")
        const large = findChild(tiles, "size.large")
        fuzzyCompare(small.width, large.width, 0.5)
        compare(small.height, 70)
        verify(large.height > 70)
        compare(findChild(small, "sample").font.pixelSize, 14)
    }

    function test_emptyOptionsDrawNoTiles() {
        const tiles = createTemporaryObject(tilesComponent, testCase, { options: [] })
        compare(tiles.children.length, 1)  // the repeater only
    }
}
