import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Workspace

// The welcome scene: the level of detail that fits the height, the narrow headline, and the
// floating bubbles that reduced motion keeps still.
Item {
    id: window
    width: 1200
    height: 900

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: fittingComponent
        WelcomeSceneFitting {
            width: 1200
        }
    }
    Component {
        id: sceneComponent
        WelcomeScene {
            width: 1200
        }
    }

    TestCase {
        name: "WelcomeScene"
        when: windowShown

        function test_levelsGiveWayAsTheHeightShrinks() {
            const fitting = createTemporaryObject(fittingComponent, window, { height: 2000 })
            const probe = createTemporaryObject(sceneComponent, window, { reduceMotion: true })
            const levels = ["full", "withoutFeatures", "headline", "artAndKicker", "artOnly"]
            compare(fitting.detail, "full")
            let previous = probe.heightFor("full") + 1
            for (const level of levels) {
                const h = probe.heightFor(level)
                verify(h < previous, level)
                previous = h
                fitting.height = h
                compare(fitting.detail, level)
                fitting.height = h - 0.5
                compare(fitting.detail, level === "artOnly" ? "artOnly" : levels[levels.indexOf(level) + 1])
            }
            // Nothing fits: the illustration alone, without padding under it.
            fitting.height = 10
            compare(fitting.detail, "artOnly")
            compare(probe.heightFor("artOnly"), 174)
        }

        function test_piecesPerLevel_data() {
            return [
                { tag: "full", kicker: true, headline: true, body: true, features: true },
                { tag: "withoutFeatures", kicker: true, headline: true, body: true, features: false },
                { tag: "headline", kicker: true, headline: true, body: false, features: false },
                { tag: "artAndKicker", kicker: true, headline: false, body: false, features: false },
                { tag: "artOnly", kicker: false, headline: false, body: false, features: false },
            ]
        }
        function test_piecesPerLevel(data) {
            const scene = createTemporaryObject(sceneComponent, window, { detail: data.tag, reduceMotion: true })
            compare(findChild(scene, "welcomeKicker").visible, data.kicker)
            compare(findChild(scene, "welcomeHeadline").visible, data.headline)
            compare(findChild(scene, "welcomeBody").visible, data.body)
            compare(findChild(scene, "welcomeFeatures").visible, data.features)
            compare(scene.implicitHeight, scene.heightFor(data.tag))
        }

        function test_artAndKickerHasNoPaddingUnderTheKicker() {
            const scene = createTemporaryObject(sceneComponent, window, { detail: "artAndKicker", reduceMotion: true })
            const kicker = findChild(scene, "welcomeKicker")
            compare(scene.implicitHeight, 174 + 15 + kicker.implicitHeight)
        }

        function test_narrowHeadline() {
            const scene = createTemporaryObject(sceneComponent, window, { isNarrow: true, reduceMotion: true })
            const headline = findChild(scene, "welcomeHeadline")
            compare(headline.children[0].font.pixelSize, IceTextStyle.welcomeHeadlineNarrow.pixelSize)
            scene.isNarrow = false
            compare(headline.children[0].font.pixelSize, IceTextStyle.welcomeHeadline.pixelSize)
        }

        function test_bubblesFloatUnlessMotionIsReduced() {
            const moving = createTemporaryObject(sceneComponent, window, { reduceMotion: false })
            verify(moving.floatsEnglish)
            tryVerify(() => moving.art.englishLift > 0, 2000)
            compare(moving.art.vietnameseLift, 0)  // half a rise behind

            const still = createTemporaryObject(sceneComponent, window, { reduceMotion: true })
            verify(!still.floatsEnglish && !still.floatsVietnamese)
            wait(300)
            compare(still.art.englishLift, 0)
            compare(still.art.vietnameseLift, 0)
        }

        function test_bubblesRestWhileHiddenAndMoveInWholePoints() {
            const scene = createTemporaryObject(sceneComponent, window, { reduceMotion: false })
            verify(scene.motionAllowed)
            tryVerify(() => scene.art.englishLift > 0, 2500)
            compare(scene.art.englishLift, Math.round(scene.art.englishLift))
            scene.visible = false
            verify(!scene.motionAllowed)
            const held = scene.art.englishLift
            wait(1300)
            compare(scene.art.englishLift, held)
            scene.visible = true
            tryVerify(() => scene.art.englishLift > held, 2500)

            // Reduced motion switched on puts both bubbles back where they rest.
            scene.reduceMotion = true
            compare(scene.art.englishLift, 0)
            compare(scene.art.vietnameseLift, 0)
            verify(!scene.motionAllowed)
        }

        function test_bubbleLooks() {
            const scene = createTemporaryObject(sceneComponent, window, { reduceMotion: true })
            const en = findChild(findChild(scene.art, "englishBubble"), "bubbleFill")
            const vi = findChild(findChild(scene.art, "vietnameseBubble"), "bubbleFill")
            compare(en.color, IceColor.surface)
            compare(en.border.width, 1)
            compare(vi.color, IceColor.accent)
            compare(vi.border.width, 0)
        }
    }
}
