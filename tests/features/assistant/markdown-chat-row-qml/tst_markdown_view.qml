import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

// The markdown view on its own: blocks one under the other, lists numbered from 1, the caret
// only after the end of the last block, its blinking and its steadiness under reduced motion,
// and the raw answer as the accessibility label.
Item {
    id: window
    width: 360
    height: 600

    Component {
        id: viewComponent
        AssistantMarkdownView { width: 320 }
    }

    Component {
        id: frameComponent
        Rectangle { width: 340; color: "white"; border.color: "red"; border.width: 1 }
    }

    Component {
        id: caretComponent
        AnswerCaret {}
    }

    TestCase {
        id: testCase
        name: "AssistantMarkdownView"
        when: windowShown

        function make(answer, showsCaret, extra) {
            const properties = { blocks: testSetup.blocks(answer), text: answer,
                                 showsCaret: showsCaret }
            for (const key in extra)
                properties[key] = extra[key]
            const view = createTemporaryObject(viewComponent, window, properties)
            waitForRendering(view)
            return view
        }

        function all(item, test, out) {
            out = out || []
            if (test(item))
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                all(item.children[i], test, out)
            return out
        }

        function shownCarets(view) {
            return all(view, (item) => item.objectName === "answerCaret" && item.visible)
        }

        function named(view, name) {
            return all(view, (item) => item.objectName === name && item.visible)
        }

        function below(item, ancestor) {
            for (let p = item; p; p = p.parent)
                if (p === ancestor)
                    return true
            return false
        }

        function test_nothingToDrawStillNamesTheAnswer() {
            const view = make("", false)
            compare(shownCarets(view).length, 0)
            compare(view.height, 0)
            compare(view.objectName, "desktop.assistant.message.answer")
            compare(view.Accessible.name, "")
        }

        // A screen reader hears the answer as it reads, never its markup; the name follows the
        // answer while it grows.
        function test_answerIsNamedByItsTextWithoutMarkup() {
            const tagged = make("**Bold** and <b>tags</b>\n- item", false)
            compare(tagged.Accessible.name, "Bold and <b>tags</b>\nitem")
            compare(tagged.Accessible.role, Accessible.Grouping)
            const view = make("**About your question:** *why*\n\n- one\n- `two`\n\n1. first\n2. second\n\n```\nx = **1**\n```", false)
            compare(view.Accessible.name,
                    "About your question: why\none\ntwo\n1. first\n2. second\nx = **1**")
            const answer = "Plain *words*"
            view.blocks = testSetup.blocks(answer)
            view.text = answer
            compare(view.Accessible.name, "Plain words")
        }

        function test_caretAloneBeforeAnyText() {
            const view = make("", true)
            const carets = shownCarets(view)
            compare(carets.length, 1)
            compare(carets[0].width, 8)
            compare(carets[0].height, 14)
            verify(carets[0].Accessible.ignored)
        }

        function test_caretFollowsOnlyTheLastItemOfALastList() {
            const view = make("First paragraph.\n\n- one\n- two\n- three", true)
            const carets = shownCarets(view)
            compare(carets.length, 1)
            const lists = named(view, "block_bulletList")
            compare(lists.length, 1)
            verify(below(carets[0], lists[0]))
            const texts = all(lists[0], (item) => item.objectName === "styledText")
            compare(texts.length, 3)
            const last = texts[2]
            // On the same line as the last item, to its right, standing on its baseline.
            verify(carets[0].parent === last.parent)
            compare(carets[0].x, last.x + last.width + 3)
            verify(carets[0].y + carets[0].height <= last.y + last.height)
            verify(carets[0].y + carets[0].height >= last.y + last.baselineOffset - 1)
        }

        // The rightmost drawn pixel left of `before` in the rows from top to bottom; -1 for none.
        function inkRight(image, top, bottom, before) {
            let right = -1
            for (let y = Math.max(0, Math.floor(top)); y < Math.min(image.height, Math.ceil(bottom)); ++y) {
                for (let x = before - 1; x > right; --x) {
                    if (image.pixel(x, y).a > 0.4) {
                        right = x
                        break
                    }
                }
            }
            return right
        }

        // While a wrapping answer grows word by word, the caret stands just after its last word,
        // inside the view, and the text wraps as it will once the answer has ended.
        function test_aWrappingAnswerKeepsItsLinesAndTheCaretFollowsTheLastWord() {
            const words = ("The assistant answers in a few short lines, so that this paragraph "
                           + "wraps onto more than one line while it streams in word by word "
                           + "and ends somewhere along its last line").split(" ")
            const view = make(words[0], true, { reduceMotion: true })
            const ended = make(words[0], false)
            let wrapped = 0
            for (let n = 1; n <= words.length; ++n) {
                const answer = words.slice(0, n).join(" ")
                for (const v of [view, ended]) {
                    v.blocks = testSetup.blocks(answer)
                    v.text = answer
                }
                waitForRendering(view)
                const body = named(view, "styledText")[0]
                const settled = named(ended, "styledText")[0]
                compare(body.width, settled.width, answer)
                compare(body.implicitHeight, settled.implicitHeight, answer)
                const caret = shownCarets(view)[0]
                const at = caret.mapToItem(view, 0, 0)
                verify(at.x >= 0 && at.x + caret.width <= view.width, answer)
                if (body.implicitHeight > 2 * caret.height)
                    ++wrapped
                const image = grabImage(view)
                const right = inkRight(image, at.y, at.y + caret.height, Math.floor(at.x))
                if (at.x < 1) {
                    // On a line of its own: the line above is full.
                    compare(right, -1, answer)
                    verify(view.height >= at.y + caret.height, answer)
                } else {
                    verify(right >= at.x - 6 && right < at.x, answer + ": ink ends at " + right
                           + ", the caret stands at " + at.x)
                }
            }
            verify(wrapped > 3, "the answer wrapped")
        }

        function test_caretStandsBesideTheCodeBoxOnItsBottom() {
            const view = make("Look:\n```\nlet x = 1\n```", true)
            const carets = shownCarets(view)
            compare(carets.length, 1)
            const box = named(view, "codeBox")[0]
            verify(carets[0].parent === box.parent)
            compare(carets[0].x, box.x + box.width + 3)
            compare(carets[0].y + carets[0].height, box.y + box.height)
            compare(box.width + 3 + carets[0].width, view.width)
        }

        function test_noCaretOnceTheAnswerEnds() {
            const view = make("Done.\n\n- a", true)
            compare(shownCarets(view).length, 1)
            view.showsCaret = false
            compare(shownCarets(view).length, 0)
            const timelines = all(view, (item) => item.objectName === "answerCaret" && item.blinking)
            compare(timelines.length, 0)
        }

        function test_listsAreNumberedFromOne() {
            const view = make("5. five\n9. nine\n\n- dot", false)
            const markers = named(view, "marker").map((item) => item.text)
            compare(markers, ["1.", "2.", "\u2022"])
            // Indented by 18, the marker 8 before its text.
            const list = named(view, "block_numberedList")[0]
            const text = all(list, (item) => item.objectName === "styledText")[0]
            compare(text.mapToItem(view, 0, 0).x, 18 + named(view, "marker")[0].width + 8)
        }

        // A long item wraps at the paragraphs' margin, not past it.
        function test_listLinesEndAtTheParagraphsMargin() {
            const wrapping = "word ".repeat(60)
            const view = make(wrapping + "\n\n- " + wrapping + "\n\n1. " + wrapping, false)
            const paragraph = all(named(view, "block_paragraph")[0],
                                  (item) => item.objectName === "styledText")[0]
            const end = paragraph.mapToItem(view, paragraph.width, 0).x
            verify(end <= view.width && end > view.width - 40, end)
            for (const kind of ["block_bulletList", "block_numberedList"]) {
                const text = all(named(view, kind)[0],
                                 (item) => item.objectName === "styledText")[0]
                const right = text.mapToItem(view, text.width, 0).x
                verify(right <= view.width, kind + " ends at " + right)
                verify(text.height > 2 * IceTextStyle.body.pixelSize, kind)
            }
        }

        function test_blocksStackWithTheirSpacing() {
            const wrapping = "word ".repeat(80)
            const view = make(wrapping + "\n\n```\ncode\n```", false)
            const paragraph = named(view, "block_paragraph")[0]
            const code = named(view, "block_code")[0]
            // The paragraph wraps within the width and is as tall as its lines need.
            const text = all(paragraph, (item) => item.objectName === "styledText")[0]
            verify(text.width <= view.width)
            verify(text.height > 3 * IceTextStyle.body.pixelSize)
            compare(paragraph.height, text.height)
            compare(code.y, paragraph.y + paragraph.height + 12)
            compare(view.height, code.y + code.height)
        }

        function test_blinksOnTheHalfSecondsTick() {
            const caret = createTemporaryObject(caretComponent, window)
            verify(caret.blinking)
            // The clock, injected: the first tick fell at 1.0 s.
            caret.startedAt = 1000
            compare(caret.opacity, 1)
            caret.ticks = 1
            compare(caret.opacity, 0)
            caret.ticks = 2
            compare(caret.opacity, 1)
            // The first tick's own half second decides whether it starts shown.
            caret.startedAt = 1500.25
            caret.ticks = 0
            compare(caret.opacity, 0)
            caret.ticks = 1
            compare(caret.opacity, 1)
        }

        function test_steadyWhenMotionIsReduced() {
            const caret = createTemporaryObject(caretComponent, window, { reduceMotion: true })
            verify(!caret.blinking)
            caret.startedAt = 1500
            for (let tick = 0; tick < 3; ++tick) {
                caret.ticks = tick
                compare(caret.opacity, 1)
            }
            const view = make("a", true, { reduceMotion: true })
            compare(shownCarets(view)[0].reduceMotion, true)
        }
    }

    // Not a check: runs only when QUOR_SHOT_DIR asks for pictures, and after the checks, so that
    // nothing a picture leaves behind (objects, the pointer) reaches them.
    TestCase {
        id: pictureCase
        name: "AssistantMarkdownViewShots"
        when: windowShown && testShotDir !== "" && checksEnded
        optional: testShotDir === ""

        // A turn after the checks end, so that their last report is out before this case starts.
        property bool checksEnded: false
        Timer { interval: 0; running: testCase.completed; onTriggered: pictureCase.checksEnded = true }

        function test_zz_pictures() {
            const answers = {
                "paragraph": "Hello **bold**, *italic*, ~~gone~~ and `code <b>`.\nSecond   line kept.\n\n<img src=x> &amp; [site](https://example.com)",
                "lists": "Steps:\n\n1. first step that is long enough to wrap onto a second line here\n2. second\n\n- bullet a\n- bullet **b**",
                "code": "Run:\n```\nlet x = 1\nprint(x)   // spaced\n```",
                "empty": ""
            }
            for (const name in answers) {
                const frame = createTemporaryObject(frameComponent, window)
                const view = viewComponent.createObject(frame, { x: 10, y: 10,
                    blocks: testSetup.blocks(answers[name]), text: answers[name],
                    showsCaret: true, reduceMotion: true })
                frame.height = view.height + 20
                waitForRendering(frame)
                grabImage(frame).save(testShotDir + "/markdown_" + name + ".png")
                frame.destroy()
            }
        }
    }
}
