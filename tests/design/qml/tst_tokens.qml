import QtQuick
import QtTest
import QuorDesign

TestCase {
    name: "Tokens"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Rectangle {
        id: probe
        AccessibilityID.id: "probe.box"
    }

    Rectangle {
        id: labelled
        Accessible.name: "Own label"
        AccessibilityID.id: "probe.labelled"
    }

    function test_colourTokensComeFromTheTable() {
        compare(IceColor.ink, Qt.rgba(32 / 255, 55 / 255, 77 / 255, 1))
        compare(IceColor.surface, IceColor.onAccent)
        fuzzyCompare(IceColor.scrim.a, 0.44, 0.005)
        verify(IceColor.shadowCard === undefined)
        let refused = false
        try {
            IceColor.ink = "red"
        } catch (e) {
            refused = true
        }
        verify(refused)
        compare(IceColor.ink, Qt.rgba(32 / 255, 55 / 255, 77 / 255, 1))
    }

    function test_lengthAndFontTokens() {
        compare(IceSpacing.m, 12)
        compare(IceRadius.chip, 999)
        compare(IceMetrics.minimumHitTarget, 44)
        compare(IceDesktop.windowMinimum.width, 1024)
        compare(IceDesktop.rowCardPadding.leading, 24)
        compare(IceDesktop.contentMarginFor(1150), 25)
        compare(IceTextStyle.small.pixelSize, 12)
        compare(IceTextStyle.bodyEmphasis.weight, Font.DemiBold)
        compare(IceTextStyle.sized("small", 15).pixelSize, 15)
        compare(IceTextStyle.allCases()[0], "largeTitle")
        compare(IceShadow.card.radius, 10)
    }

    function test_textScaleResizesEveryStyle() {
        IceTextStyle.textScale = 1.5
        compare(IceTextStyle.body.pixelSize, 21)
        IceTextStyle.textScale = 1
        compare(IceTextStyle.body.pixelSize, 14)
    }

    // The identifier is where tests find an item, never what a screen reader hears.
    function test_accessibilityIdentifierIsTheObjectNameOnly() {
        compare(probe.objectName, "probe.box")
        compare(probe.Accessible.name, "")
        compare(labelled.objectName, "probe.labelled")
        compare(labelled.Accessible.name, "Own label")
        probe.AccessibilityID.id = "probe.renamed"
        compare(probe.objectName, "probe.renamed")
        compare(probe.Accessible.name, "")
    }
}
