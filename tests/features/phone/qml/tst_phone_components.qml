import QtQuick
import QtTest
import QuorDesign

Item {
    width: 400
    height: 400

    Component {
        id: toolbarComponent
        IceToolbar {
            width: 360
            title: "Settings"
            titleIdentifier: "phone.title"
        }
    }
    Component {
        id: languageComponent
        IceLanguageButton {
            width: 160
            title: "A very long language name that cannot fit"
            accessibilityLabel: "Their language"
        }
    }
    Component {
        id: captionComponent
        CaptionLine {
            width: 300
        }
    }

    Component {
        id: thumbnailComponent
        MeetingLayoutThumbnail {}
    }
    Component {
        id: menuComponent
        IceMenuCard {
            width: 300
            IceMenuRow { title: "One"; subtitle: "first"; systemImage: "mic"; accessibilityIdentifier: "row.1" }
            IceMenuRow { title: "Two"; subtitle: "second"; systemImage: "mic"; accessibilityIdentifier: "row.2" }
            IceMenuRow { title: "Three"; subtitle: "third"; systemImage: "mic"; accessibilityIdentifier: "row.3" }
        }
    }

    TestCase {
        name: "PhoneComponents"
        when: windowShown

        function test_toolbarBackOnlyWithLabelAndIdentifier() {
            const bare = createTemporaryObject(toolbarComponent, parent)
            compare(bare.hasBack, false)
            const half = createTemporaryObject(toolbarComponent, parent, {backLabel: "Back"})
            compare(half.hasBack, false)
            const full = createTemporaryObject(toolbarComponent, parent,
                                               {backLabel: "Back", backIdentifier: "phone.back"})
            const spy = createTemporaryObject(spyComponent, full, {target: full, signalName: "back"})
            const back = findChild(full, "phone.back")
            verify(back.visible)
            mouseClick(back)
            compare(spy.count, 1)
            const title = findChild(full, "phone.title")
            fuzzyCompare(title.mapToItem(full, title.width / 2, 0).x, full.width / 2, 0.5)
        }

        function test_languageButtonIsOneLineAndTallEnough() {
            const button = createTemporaryObject(languageComponent, parent)
            verify(button.height >= 44)
            const title = findChild(button, "title")
            compare(title.lineCount, 1)
            verify(title.truncated)
            const chevron = findChild(button, "chevron")
            fuzzyCompare(chevron.mapToItem(button, chevron.width, 0).x, button.width - 8, 0.5)
        }

        function test_thumbnailScalesWithItsWidthUpTo84() {
            const cases = [[84, 400, 84, 1], [42, 400, 42, 0.5], [200, 400, 84, 1]]
            for (const [w, h, cardWidth, s] of cases) {
                const thumb = createTemporaryObject(thumbnailComponent, parent,
                                                    {width: w, height: h, kind: "classic"})
                const card = findChild(thumb, "card")
                fuzzyCompare(card.width, cardWidth, 0.01)
                fuzzyCompare(card.height, cardWidth / 0.56, 0.01)
                fuzzyCompare(thumb.s, s, 1e-9)
                compare(findChild(thumb, "border").border.width, 2)
            }
        }

        function test_menuRowsAreSeparatedByHairlines() {
            const card = createTemporaryObject(menuComponent, parent)
            const one = findChild(card, "row.1")
            const two = findChild(card, "row.2")
            verify(one.height >= 44)
            compare(two.mapToItem(card, 0, 0).y - (one.mapToItem(card, 0, 0).y + one.height), 1)
            const spy = createTemporaryObject(spyComponent, two, {target: two, signalName: "clicked"})
            mouseClick(two)
            compare(spy.count, 1)
        }

        function test_captionDirectionFollowsItsLanguage() {
            const cases = [["ar", true], ["he", true], ["en", false], ["", false], ["xx", false]]
            for (const [code, rtl] of cases) {
                const line = createTemporaryObject(captionComponent, parent,
                                                   {text: "abc", language: code})
                compare(line.rightToLeft, rtl, code)
                compare(findChild(line, "captionText").horizontalAlignment,
                        rtl ? Text.AlignRight : Text.AlignLeft, code)
            }
            const emphasized = createTemporaryObject(captionComponent, parent,
                                                     {text: "x", emphasized: true})
            compare(findChild(emphasized, "captionText").color, IceColor.ink)
            compare(findChild(emphasized, "captionText").font.weight, Font.DemiBold)
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
