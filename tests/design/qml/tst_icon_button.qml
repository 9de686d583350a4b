import QtQuick
import QtTest
import QuorDesign

TestCase {
    id: testCase
    name: "IconButton"
    when: windowShown
    visible: true
    width: 300
    height: 200

    Component {
        id: buttonComponent
        IceIconButton {
            property int runs: 0
            systemImage: "xmark"
            accessibilityLabel: "Close"
            onClicked: runs += 1
        }
    }

    function test_hitSquareIsAtLeast44_data() {
        return [
            { tag: "small", diameter: 28, hit: 44, glyph: 13.44 },
            { tag: "large", diameter: 56, hit: 56, glyph: 26.88 },
        ]
    }

    function test_hitSquareIsAtLeast44(data) {
        const button = createTemporaryObject(buttonComponent, testCase, { diameter: data.diameter })
        compare(button.width, data.hit)
        compare(button.height, data.hit)
        const face = findChild(button, "face")
        compare(face.width, data.diameter)
        fuzzyCompare(findChild(button, "glyph").size, data.glyph, 1e-9)
        // A click in the transparent corner of the hit square still counts.
        mouseClick(button, 1, 1)
        compare(button.runs, 1)
    }

    function test_looksDisabledDimsButStillActs() {
        const button = createTemporaryObject(buttonComponent, testCase, { looksDisabled: true })
        compare(button.opacity, 0.45)
        mouseClick(button)
        compare(button.runs, 1)

        const disabled = createTemporaryObject(buttonComponent, testCase, { enabled: false })
        compare(disabled.opacity, 0.45)
        mouseClick(disabled)
        compare(disabled.runs, 0)
    }

    function test_styles_data() {
        return [
            { tag: "translucent", style: "translucent", selected: false, icon: IceColor.accent, outline: IceColor.line, alpha: 0.72 },
            { tag: "surface", style: "surface", selected: false, fill: IceColor.surface, icon: IceColor.accent, outline: IceColor.line },
            { tag: "accent", style: "accent", selected: false, fill: IceColor.accent, icon: IceColor.surface },
            { tag: "tint", style: "tint", selected: false, fill: IceColor.accentTint, icon: IceColor.brandText, outline: IceColor.micBorder },
            { tag: "neutral", style: "neutral", selected: false, fill: IceColor.syncOff, icon: IceColor.syncOffIcon, outline: IceColor.line2 },
            { tag: "selected neutral", style: "neutral", selected: true, fill: IceColor.accent, icon: IceColor.surface },
            { tag: "selected tint", style: "tint", selected: true, fill: IceColor.accent, icon: IceColor.surface },
        ]
    }

    function test_styles(data) {
        const button = createTemporaryObject(buttonComponent, testCase,
                                             { style: data.style, isSelected: data.selected })
        const face = findChild(button, "face")
        if (data.fill !== undefined)
            compare(face.color, data.fill)
        else
            fuzzyCompare(face.color.a, data.alpha, 0.01)
        compare(findChild(button, "glyph").color, data.icon)
        if (data.outline !== undefined) {
            compare(face.border.width, 1)
            compare(face.border.color, data.outline)
        } else {
            compare(face.border.width, 0)
        }
        compare(button.Accessible.selected, data.selected)
        compare(button.Accessible.name, "Close")
    }

    Component {
        id: symbolStage
        Rectangle {
            property alias symbol: symbol
            width: 60
            height: 60
            color: "white"
            IceSymbol {
                id: symbol
                anchors.centerIn: parent
                color: "black"
            }
        }
    }

    // The bounding box of the drawn (dark) pixels of a grabbed stage.
    function ink(stage) {
        const image = grabImage(stage)
        let left = image.width, right = -1, top = image.height, bottom = -1
        for (let y = 0; y < image.height; ++y) {
            for (let x = 0; x < image.width; ++x) {
                if (image.red(x, y) < 160) {
                    left = Math.min(left, x); right = Math.max(right, x)
                    top = Math.min(top, y); bottom = Math.max(bottom, y)
                }
            }
        }
        return { width: right - left + 1, height: bottom - top + 1, cx: (left + right + 1) / 2, cy: (top + bottom + 1) / 2 }
    }

    // The size is the glyph's drawn extent, whatever blank margin its em box holds.
    function test_symbolsAreSizedByTheirDrawnExtent_data() {
        return [
            { tag: "xmark 13.44", name: "xmark", size: 13.44 },
            { tag: "xmark 24", name: "xmark", size: 24 },
            { tag: "gearshape", name: "gearshape", size: 20 },
            { tag: "checkmark", name: "checkmark", size: 15 },
            { tag: "chevron.down", name: "chevron.down", size: 11 },
            { tag: "arrow.left.arrow.right", name: "arrow.left.arrow.right", size: 15.36 },
        ]
    }

    function test_symbolsAreSizedByTheirDrawnExtent(data) {
        const stage = createTemporaryObject(symbolStage, testCase)
        stage.symbol.name = data.name
        stage.symbol.size = data.size
        const box = ink(stage)
        verify(Math.abs(Math.max(box.width, box.height) - data.size) <= 1.5,
               "drawn " + box.width + "x" + box.height + " for size " + data.size)
        verify(Math.abs(box.cx - stage.width / 2) <= 1.5 && Math.abs(box.cy - stage.height / 2) <= 1.5,
               "centre " + box.cx + "," + box.cy)
    }
}
