import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Workspace

TestCase {
    id: test
    name: "SubtitleSettingsPage"
    when: windowShown
    visible: true
    width: 900
    height: 1100

    Binding { target: Texts; property: "localizer"; value: fixtures.localizer }

    Component {
        id: pageComponent
        SubtitleSettingsPage {
            width: 900
            height: 1100
            settings: fixtures.settings
            desktop: fixtures.desktop
            actions: fixtures.actions
        }
    }
    Component {
        id: fieldComponent
        TextInput { width: 10; height: 10 }
    }

    function init() { fixtures.reset() }

    function make(presenter) {
        const page = createTemporaryObject(pageComponent, test,
                                           { presenter: presenter === undefined ? fixtures.presenter : presenter })
        verify(page)
        return page
    }
    function child(root, id) {
        const item = findChild(root, id)
        verify(item, id)
        return item
    }

    function test_sizeListsMediumFirstAndSavesEvenWhenUnchanged() {
        const page = make()
        const select = child(page, "desktop.subtitles.size")
        compare(select.options.map(o => o.id), ["medium", "large"])
        compare(select.selectedID, "medium")
        const writes = fixtures.desktopWrites()
        select.selected("medium")  // the stored size once more
        compare(fixtures.desktopWrites(), writes + 1)
        compare(fixtures.storedSize(), "medium")
        select.pick(1)
        tryCompare(select, "selectedID", "large")
        compare(fixtures.storedSize(), "large")
        compare(fixtures.desktopWrites(), writes + 2)
        select.selected("huge")
        compare(fixtures.desktopWrites(), writes + 2)
    }

    function test_previewDrawsAtTheChosenSizeAndOpacity() {
        const page = make()
        const preview = child(page, "desktop.subtitles.preview")
        const caption = findChild(preview, "subtitleContent").parent
        compare(caption.pointSize, 24)
        compare(caption.lineLimit, 2)
        compare(caption.alignment, "leading")
        compare(child(preview, "subtitleBox").opacity, 0)  // the page's box, not the view's
        page.chooseSize("large")
        compare(caption.pointSize, 32)
        const backdrop = preview.color
        page.form.setOpacity(0.8)
        compare(child(preview, "previewBox").opacity, 0.8)
        compare(preview.color, backdrop)
    }

    function test_opacityStepsSaveEachAndThePercentFollows() {
        const page = make()
        const slider = child(page, "desktop.subtitles.opacity")
        const percent = child(page, "opacityPercent")
        compare(slider.from, 0.3)
        compare(slider.to, 1.0)
        compare(slider.stepSize, 0.01)
        compare(percent.text, "30 %")
        const writes = fixtures.desktopWrites()
        slider.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(fixtures.desktopWrites(), writes + 3)
        compare(fixtures.storedOpacity(), 0.33)
        compare(percent.text, "33 %")
        compare(slider.Accessible.description, "33 %")
        // A screen reader hears the range with the value.
        const heard = fixtures.accessibleValue(slider)
        compare(heard.length, 3)
        fuzzyCompare(heard[0], 0.3, 1e-9)
        fuzzyCompare(heard[1], 1.0, 1e-9)
        fuzzyCompare(heard[2], 0.33, 1e-9)
        // A drag to the far end.
        mousePress(slider, 2, slider.height / 2)
        mouseMove(slider, slider.width - 1, slider.height / 2)
        mouseRelease(slider, slider.width - 1, slider.height / 2)
        compare(fixtures.storedOpacity(), 1)
        compare(percent.text, "100 %")
    }

    // A higher value draws the box more opaque, and the hint says so in both languages.
    function test_theOpacityHintGoesTheSliderWay() {
        const hintOf = (page) => {
            let row = child(page, "desktop.subtitles.opacity")
            while (row && row.hint === undefined)
                row = row.parent
            return child(row, "rowHint").text
        }
        const page = make()
        compare(hintOf(page), "The higher it is, the more the panel's background hides what lies behind it.")
        fixtures.localizer.language = "vi"
        compare(hintOf(make()), "Càng cao, nền của khung càng che khuất nội dung phía sau.")
        fixtures.localizer.language = "en"
        const box = child(child(page, "desktop.subtitles.preview"), "previewBox")
        page.form.setOpacity(0.4)
        const lower = box.opacity
        page.form.setOpacity(0.9)
        verify(box.opacity > lower)
    }

    // The preview keeps the height of its tallest sample, so no choice moves the controls under
    // the pointer, and the sample always fits in it.
    function test_choicesLeaveTheControlsInPlace() {
        const page = make()
        const preview = child(page, "desktop.subtitles.preview")
        const select = child(page, "desktop.subtitles.size")
        const caption = findChild(preview, "subtitleContent").parent
        const where = () => select.mapToItem(page, 0, 0).y
        waitForRendering(page)
        const at = where()
        const height = preview.height
        for (const original of [true, false, true]) {
            for (const size of ["large", "medium", "large"]) {
                page.form.setShowOriginal(original)
                page.chooseSize(size)
                waitForRendering(page)
                compare(where(), at, original + " " + size)
                compare(preview.height, height, original + " " + size)
                verify(caption.y >= 14 && caption.y + caption.implicitHeight <= preview.height - 14,
                       original + " " + size + ": the sample fits")
            }
        }
    }

    // The size menu opens inside the card that holds its select.
    function test_theSizeMenuStaysInsideItsCard() {
        const page = make()
        const select = child(page, "desktop.subtitles.size")
        let card = select
        while (card && card.rows === undefined)
            card = card.parent
        verify(card, "the select's card")
        mouseClick(select)
        tryVerify(() => select.menu.opened)
        const menu = select.menu.contentItem.parent
        const left = menu.mapToItem(card, 0, 0).x
        verify(left >= 0 && left + menu.width <= card.width,
               "menu at " + left + ".." + (left + menu.width) + " in a card " + card.width + " wide")
        select.menu.close()
        tryVerify(() => !select.menu.visible)
    }

    function test_showOriginalWritesTheAppSettingsAndThePreview() {
        const page = make()
        const toggle = child(page, "desktop.subtitles.showOriginal")
        const original = findChild(child(page, "desktop.subtitles.preview"), "original")
        const was = fixtures.settings.subtitleShowOriginal
        compare(toggle.checked, was)
        mouseClick(toggle)
        compare(fixtures.settings.subtitleShowOriginal, !was)
        compare(original.visible, !was)
        fixtures.settings.subtitleShowOriginal = was
        compare(toggle.checked, was)
    }

    function test_clickThroughGoesToThePanelAndFollowsIt() {
        const page = make()
        const toggle = child(page, "desktop.subtitles.clickThrough")
        compare(toggle.checked, false)
        mouseClick(toggle)
        compare(fixtures.panelClickThrough(), true)
        fixtures.setPanelClickThrough(false)  // from the panel's own menu
        compare(toggle.checked, false)
        fixtures.setPanelClickThrough(true)
        compare(toggle.checked, true)
    }

    function test_previewButtonShowsThePanelAndNeedsOne() {
        const page = make()
        compare(fixtures.panelShows(), 0)  // opening the page shows nothing
        mouseClick(child(page, "desktop.subtitles.previewButton"))
        compare(fixtures.panelShows(), 1)
        const without = make(null)
        compare(child(without, "desktop.subtitles.previewButton").enabled, false)
    }

    function test_tabReachesEveryControlWithItsFocusShown() {
        const field = createTemporaryObject(fieldComponent, test)
        const page = make()
        field.forceActiveFocus()
        const order = ["desktop.subtitles.showOriginal", "desktop.subtitles.size",
                       "desktop.subtitles.opacity", "desktop.subtitles.clickThrough",
                       "desktop.subtitles.previewButton"]
        for (const id of order) {
            keyClick(Qt.Key_Tab)
            const control = child(page, id)
            verify(control.activeFocus, id + " takes the focus")
            const ring = findChild(control, "focusRing")
            if (ring)
                compare(ring.opacity, 1, id + " shows its focus")
            else
                verify(control.isFocused, id + " shows its focus")
        }
    }
}
