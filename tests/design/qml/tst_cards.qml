import QtQuick
import QtTest
import QuorDesign

TestCase {
    id: testCase
    name: "Cards"
    when: windowShown
    visible: true
    width: 500
    height: 400

    Component {
        id: noticeComponent
        IceNoticeCard {
            width: 400
            tone: "error"
            systemImage: "exclamationmark.triangle"
            message: "We could not sign you in."
        }
    }

    Component {
        id: cardComponent
        IceCard {
            padding: 0
            Rectangle { implicitWidth: 80; implicitHeight: 30 }
        }
    }

    Component { id: chipComponent; IceChip { text: "Beta" } }

    Component {
        id: shadowComponent
        Rectangle {
            width: 300
            height: 200
            color: "white"
            IceShadowBox {
                x: 100; y: 50; width: 100; height: 60
                shadow: IceShadow.dialog
                cornerRadius: IceRadius.dialog
            }
        }
    }
    Component { id: logoComponent; BrandLogo { size: 40 } }

    function test_shadowsRenderOnTheSoftwareBackend() {
        const host = createTemporaryObject(shadowComponent, testCase)
        waitForRendering(host)
        const image = grabImage(host)
        // Below the shape (the shadow falls 20 down) the white is tinted; far away it is not.
        verify(image.pixel(150, 125).r < 250)
        compare(image.pixel(5, 5), Qt.rgba(1, 1, 1, 1))
    }

    // A shadow that changes size after it was first drawn stays behind its box: none of it lands
    // at the window's top left, over whatever is drawn there (the title bar, the sidebar).
    function test_aResizedShadowStaysBehindItsBox() {
        const host = createTemporaryObject(shadowComponent, testCase)
        waitForRendering(host)
        const box = host.children[0]
        box.width = 140
        box.height = 80
        waitForRendering(host)
        let image = grabImage(host)
        verify(image.pixel(170, 145).r < 250, "the shadow is drawn below the box")
        compare(image.pixel(5, 5), Qt.rgba(1, 1, 1, 1))
        compare(image.pixel(40, 40), Qt.rgba(1, 1, 1, 1))
        // Back to a size drawn in one piece.
        box.width = 20
        box.height = 20
        waitForRendering(host)
        image = grabImage(host)
        compare(image.pixel(30, 30), Qt.rgba(1, 1, 1, 1))
    }

    function test_cardWithoutInsetHugsItsContent() {
        const card = createTemporaryObject(cardComponent, testCase)
        compare(card.width, 80)
        compare(card.height, 30)
        const fill = findChild(card, "cardFill")
        compare(fill.color, IceColor.surface)
        compare(fill.radius, 24)
    }

    function test_chipSchemes_data() {
        return [
            { tag: "tint", style: "tint", text: IceColor.brandText, fill: IceColor.accentTint, ring: IceColor.chipBorder },
            { tag: "onDark", style: "onDark", text: IceColor.surface,
              fill: IceColor.withOpacity(IceColor.subtitleBox, 0.6), ring: IceColor.withOpacity(IceColor.surface, 0.3) },
        ]
    }

    function test_chipSchemes(data) {
        const chip = createTemporaryObject(chipComponent, testCase, { style: data.style })
        compare(chip.color, data.fill)
        compare(chip.border.color, data.ring)
        compare(chip.children[0].color, data.text)
        compare(chip.radius, chip.height / 2)
    }

    function test_logoFitsItsSquareAndIsSkippedByReaders() {
        const logo = createTemporaryObject(logoComponent, testCase)
        compare(logo.width, 40)
        compare(logo.height, 40)
        verify(logo.Accessible.ignored)
        const image = findChild(logo, "logoImage")
        tryCompare(image, "status", Image.Ready)
        compare(image.fillMode, Image.PreserveAspectFit)
    }

    function test_noticeToneColours_data() {
        return [
            { tag: "info", tone: "info", color: IceColor.accent },
            { tag: "warning", tone: "warning", color: IceColor.warningText },
            { tag: "error", tone: "error", color: IceColor.danger },
        ]
    }

    function test_noticeToneColours(data) {
        const card = createTemporaryObject(noticeComponent, testCase, { tone: data.tone })
        compare(findChild(card, "toneSymbol").color, data.color)
    }

    function test_noticeActionsRowSitsUnderTheMessage() {
        const card = createTemporaryObject(noticeComponent, testCase)
        const message = findChild(card, "message")
        const actions = findChild(card, "actions")
        waitForRendering(card)
        compare(actions.y - (message.y + message.height), 8)
        compare(card.Accessible.name, "We could not sign you in.")
    }

    function test_dismissNeedsBothLabelAndAction_data() {
        return [
            { tag: "both", label: "Dismiss", action: true, shown: true },
            { tag: "label only", label: "Dismiss", action: false, shown: false },
            { tag: "action only", label: null, action: true, shown: false },
        ]
    }

    function test_dismissNeedsBothLabelAndAction(data) {
        let dismissed = 0
        const card = createTemporaryObject(noticeComponent, testCase, {
            dismissLabel: data.label,
            dismissAction: data.action ? function() { dismissed += 1 } : null
        })
        const button = findChild(card, "home.note.dismiss")
        verify(button)
        compare(button.visible, data.shown)
        if (data.shown) {
            compare(button.diameter, 28)
            compare(button.style, "neutral")
            mouseClick(button)
            compare(dismissed, 1)
            verify(card.visible)
        }
    }

    function test_longMessageWrapsAndKeepsTheSymbolAtTheTop() {
        const card = createTemporaryObject(noticeComponent, testCase,
            { message: "A long notice message that needs to wrap over several lines in a card this wide, and then some more." })
        const message = findChild(card, "message")
        waitForRendering(card)
        verify(message.lineCount > 1)
        compare(findChild(card, "toneSymbol").y, 0)
    }
}
