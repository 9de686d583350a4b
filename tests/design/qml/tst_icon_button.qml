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
}
