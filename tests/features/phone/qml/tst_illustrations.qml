import QtQuick
import QtTest
import QuorDesign

Item {
    width: 1300
    height: 500

    Component {
        id: landscapeComponent
        LandscapeIllustration {}
    }

    TestCase {
        name: "Illustrations"
        when: windowShown

        function near(color, r, g, b, tolerance) {
            return Math.abs(color.r * 255 - r) <= tolerance && Math.abs(color.g * 255 - g) <= tolerance
                && Math.abs(color.b * 255 - b) <= tolerance
        }

        function test_landscapeCoversItsViewKeepingItsProportions() {
            // 600 x 210 shows the design canvas exactly: sky on top, water at the bottom.
            const exact = createTemporaryObject(landscapeComponent, parent, {width: 600, height: 210})
            waitForRendering(exact)
            let image = grabImage(exact)
            verify(near(image.pixel(300, 1), 72, 133, 155, 6), "sky " + image.pixel(300, 1))
            verify(near(image.pixel(300, 208), 18, 57, 81, 8), "water " + image.pixel(300, 208))
            verify(near(image.pixel(420, 53), 192, 218, 208, 12), "sun " + image.pixel(420, 53))

            // 1200 x 210 scales by 2 and cuts 105 points at the top and bottom: the sun's centre
            // (420, 53) lands at (840, 1).
            const wide = createTemporaryObject(landscapeComponent, parent, {width: 1200, height: 210})
            waitForRendering(wide)
            image = grabImage(wide)
            verify(near(image.pixel(840, 1), 192, 218, 208, 14), "scaled sun " + image.pixel(840, 1))
        }

        function test_emptyLandscapeDrawsNothing() {
            const none = createTemporaryObject(landscapeComponent, parent, {width: 0, height: 0})
            verify(none)
            compare(none.Accessible.ignored, true)
        }
    }
}
