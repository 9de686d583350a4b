import QtQuick
import QtTest
import QuorFeatures.Workspace
import QuorDesign

// The language bar over the saved pair: what the drop-downs offer, and what choosing and
// swapping write.
Item {
    id: window
    width: 900
    height: 200

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: barComponent
        LanguageBar {
            width: window.width
            session: testSession
        }
    }

    TestCase {
        name: "LanguageBar"
        when: windowShown

        function init() { testSetup.reset() }

        function ids(options) { return options.map((o) => o.id) }

        function test_automaticSourceOnlyOnTheSourceSide() {
            const bar = createTemporaryObject(barComponent, window)
            const source = ids(bar.model.sourceOptions)
            const target = ids(bar.model.targetOptions)
            compare(source[0], "auto")
            compare(bar.model.sourceOptions[0].title, testLocalizer.text("desktop.autoDetect"))
            verify(target.indexOf("auto") < 0)
            compare(source.length, target.length + 1)
            compare(bar.sourceSelect.selectedID, "auto")
            // Swapping needs a specific source, locked or not.
            verify(!bar.swapButton.enabled)
        }

        function test_swapExchangesAndSwappingTwiceRestores() {
            testSetup.setPair("de", "en")
            const bar = createTemporaryObject(barComponent, window)
            verify(bar.swapButton.enabled)
            mouseClick(bar.swapButton)
            compare(testSetup.savedPair(), "en>de")
            compare(bar.sourceSelect.selectedID, "en")
            compare(bar.targetSelect.selectedID, "de")
            mouseClick(bar.swapButton)
            compare(testSetup.savedPair(), "de>en")
            // From the keyboard, Return swaps as Space does.
            bar.swapButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(testSetup.savedPair(), "en>de")
            keyClick(Qt.Key_Space)
            compare(testSetup.savedPair(), "de>en")
        }

        function test_choosingATargetPutsItFirst() {
            const bar = createTemporaryObject(barComponent, window)
            bar.targetSelect.selected("ja")
            compare(testSetup.savedPair(), "auto>ja")
            compare(ids(bar.model.targetOptions)[0], "ja")
            compare(ids(bar.model.sourceOptions)[1], "ja")
            // Listed once: not again in the alphabetical part.
            compare(ids(bar.model.targetOptions).filter((id) => id === "ja").length, 1)
            for (const code of ["fr", "de", "es", "it", "ko", "vi"])
                bar.targetSelect.selected(code)
            compare(testSetup.recentLanguages(), ["vi", "ko", "it", "es", "de"])
            compare(ids(bar.model.targetOptions).slice(0, 5), ["vi", "ko", "it", "es", "de"])
        }

        function test_choosingASourceLeavesTheRecentLanguages() {
            const bar = createTemporaryObject(barComponent, window)
            bar.sourceSelect.selected("en")
            compare(testSetup.savedPair(), "en>en")
            compare(testSetup.recentLanguages(), [])
            bar.sourceSelect.selected("auto")
            compare(testSetup.savedPair(), "auto>en")
        }

        function test_lockedBarShowsButDoesNotChange() {
            testSetup.setPair("de", "en")
            const bar = createTemporaryObject(barComponent, window, { isLocked: true })
            verify(!bar.sourceSelect.enabled)
            verify(!bar.targetSelect.enabled)
            verify(!bar.swapButton.enabled)
            compare(bar.sourceSelect.selectedID, "de")
            mouseClick(bar.swapButton)
            compare(testSetup.savedPair(), "de>en")
        }
    }
}
