import QtQuick
import QtTest
import QuorDesign

TestCase {
    id: testCase
    name: "SubtitleView"
    when: windowShown
    visible: true
    width: 600
    height: 500

    property var reports: []

    Component {
        id: viewComponent
        SubtitleView {
            width: 400
            contentHeightAction: (h) => testCase.reports.push(h)
        }
    }

    function line(id, translation, original, tLang, oLang) {
        return { id: id, isLive: false,
                 translation: { text: translation, language: tLang ?? null },
                 original: { text: original ?? "", language: oLang ?? null } }
    }

    function init() {
        reports = []
    }

    function test_emptyContentIsItsPaddingAlone() {
        const view = createTemporaryObject(viewComponent, testCase)
        compare(view.contentHeight, 28)
        compare(view.height, 28)
        compare(reports[reports.length - 1], 28)
        compare(findChild(view, "subtitleBox").height, 28)
    }

    function test_heightReportsFollowTheContent() {
        const view = createTemporaryObject(viewComponent, testCase)
        view.lines = [line("1", "Hello there")]
        tryVerify(() => view.contentHeight > 28)
        compare(reports[reports.length - 1], view.contentHeight)
    }

    function test_compactReportsNothingAndIsAlwaysLeading() {
        const view = createTemporaryObject(viewComponent, testCase,
                                           { compact: true, height: 60, alignment: "center" })
        view.lines = [line("1", "Hi")]
        compare(reports.length, 0)
        verify(!view.centred)
        verify(view.clip)
        const translation = findChild(view, "translation")
        fuzzyCompare(translation.firstLineRect.left, 0, 1)
    }

    function test_sizesComeFromPointSizeOrTheStyle() {
        const view = createTemporaryObject(viewComponent, testCase, {
            pointSize: 30,
            style: { fontSize: "small", showOriginal: true, backgroundOpacity: 0.5 },
            lines: [line("1", "Xin chào", "Hello")] })
        compare(findChild(view, "translation").font.pixelSize, 30)
        compare(findChild(view, "original").font.pixelSize, 24)
        view.pointSize = null
        view.style = { fontSize: "large", showOriginal: true, backgroundOpacity: 0.5 }
        compare(findChild(view, "translation").font.pixelSize, 22)
        fuzzyCompare(findChild(view, "subtitleBox").opacity, 0.5, 1e-6)
    }

    function test_limitKeepsTheNewestAndNoticeStillShows() {
        const view = createTemporaryObject(viewComponent, testCase, {
            lines: [line("1", "a"), line("2", "b"), line("3", "c"), line("4", "d"), line("5", "e")],
            lineLimit: 2, notice: "Paused" })
        compare(view.visibleCount, 2)
        verify(findChild(view, "subtitleLine.4"))
        verify(findChild(view, "subtitleLine.5"))
        verify(!findChild(view, "subtitleLine.3"))
        view.lineLimit = 0
        compare(view.visibleCount, 0)
        verify(findChild(view, "subtitleNotice").visible)
        view.lineLimit = -1
        compare(view.visibleCount, 0)
    }

    function test_blankTranslationShowsOnlyTheOriginal() {
        const view = createTemporaryObject(viewComponent, testCase, {
            style: { fontSize: "small", showOriginal: true, backgroundOpacity: 0.7 },
            lines: [line("1", " \u200B\uFE0F\u2800", "Spoken words")] })
        const entry = findChild(view, "subtitleLine.1")
        verify(entry)
        verify(findChild(entry, "original").visible)
        verify(!findChild(entry, "translation").visible)
        view.style = { fontSize: "small", showOriginal: false, backgroundOpacity: 0.7 }
        compare(view.visibleCount, 0)
    }

    function test_rightToLeftCaptionsSitAtTheRightEdge() {
        const view = createTemporaryObject(viewComponent, testCase, {
            alignment: "leading",
            style: { fontSize: "medium", showOriginal: true, backgroundOpacity: 0.7 },
            lines: [line("1", "\u0645\u0631\u062D\u0628\u0627", "Hello", "ar", "en")] })
        const translation = findChild(view, "translation")
        const original = findChild(view, "original")
        verify(translation.rightToLeft)
        verify(!original.rightToLeft)
        fuzzyCompare(translation.firstLineRect.right, translation.width, 1)
        fuzzyCompare(original.firstLineRect.left, 0, 1)
        // Without a language the same text stays left to right.
        view.lines = [line("2", "\u0645\u0631\u062D\u0628\u0627")]
        const unknown = findChild(view, "translation")
        verify(!unknown.rightToLeft)
        fuzzyCompare(unknown.firstLineRect.left, 0, 1)
    }

    function test_fillingFrameAlignsContentToTheBottom() {
        const view = createTemporaryObject(viewComponent, testCase,
                                           { fillsFrame: true, height: 300, lines: [line("1", "Bottom")] })
        const content = view.contentItem
        compare(content.y + content.height, 300)
        compare(findChild(view, "subtitleBox").height, 300)
        verify(reports.length > 0)
    }
}
