import QtQuick
import QtTest
import QuorDesign

// Keyboard focus must change pixels on every focusable component, and a click must not.
TestCase {
    id: testCase
    name: "FocusRing"
    when: windowShown
    visible: true
    width: 560
    height: 240

    // A white stage larger than the control, so a ring drawn outside the control is captured.
    Component {
        id: stageComponent
        Rectangle {
            property Item control: null
            width: 520
            height: 200
            color: IceColor.surface
        }
    }

    Component { id: primary; IcePrimaryButton { width: 240; text: "Continue" } }
    Component { id: outline; IceOutlineButton { width: 240; text: "Later" } }
    Component { id: secondary; IceSecondaryButton { width: 240; text: "Cancel" } }
    Component { id: tall; IceTallButton { width: 240; text: "Start"; kind: "outline" } }
    Component { id: textButton; IceTextButton { text: "Forgot password?" } }
    Component { id: confirm; IceDialogConfirmButton { width: 240; text: "Remove" } }
    Component { id: iconButton; IceIconButton { systemImage: "xmark"; accessibilityLabel: "Close"; diameter: 28 } }
    Component { id: row; IceSelectableRow { width: 300; title: "English"; subtitle: "English" } }
    Component {
        id: tiles
        IceSizeTiles {
            width: 300
            options: [{ value: 1, label: "Small", sampleSize: 14, accessibilityIdentifier: "size.small" },
                      { value: 2, label: "Large", sampleSize: 22, accessibilityIdentifier: "size.large" }]
            selection: 2
        }
    }
    Component {
        id: passwordField
        IceTextField {
            width: 300
            placeholder: "Password"
            kind: "password"
            text: "secret"
            showPasswordLabel: "Show password"
            hidePasswordLabel: "Hide password"
        }
    }
    Component {
        id: select
        IceSelect {
            label: "Language"
            selectedID: "en"
            options: [{ id: "en", title: "English" }, { id: "vi", title: "Tiếng Việt" }]
        }
    }

    // The item that takes focus: the component itself or the part of it that does.
    function focusTarget(item, part) {
        if (part === "tile")
            return findChild(item, "size.small")
        if (part === "reveal")
            return item.revealButton
        return item
    }

    function test_keyboardFocusIsDrawn_data() {
        return [
            { tag: "primary button", component: primary },
            { tag: "outline button", component: outline },
            { tag: "secondary button", component: secondary },
            { tag: "tall button", component: tall },
            { tag: "text button", component: textButton },
            { tag: "dialog confirm button", component: confirm },
            { tag: "icon button", component: iconButton },
            { tag: "selectable row", component: row },
            { tag: "size tile", component: tiles, part: "tile" },
            { tag: "text field reveal button", component: passwordField, part: "reveal" },
            { tag: "select", component: select, tabOnly: true },
        ]
    }

    function test_keyboardFocusIsDrawn(data) {
        const stage = createTemporaryObject(stageComponent, testCase)
        const item = data.component.createObject(stage)
        item.x = (stage.width - item.width) / 2
        item.y = (stage.height - item.height) / 2
        const target = focusTarget(item, data.part)
        verify(target)
        const plain = grabImage(stage)

        target.forceActiveFocus(Qt.TabFocusReason)
        verify(target.activeFocus)
        verify(!grabImage(stage).equals(plain), "keyboard focus changes no pixel")

        target.focus = false
        verify(grabImage(stage).equals(plain), "the focus look stays after focus left")

        // The select never takes focus from a click, so only the others are asked.
        if (!data.tabOnly) {
            target.forceActiveFocus(Qt.MouseFocusReason)
            verify(target.activeFocus)
            verify(grabImage(stage).equals(plain), "focus from a click draws a ring")
        }
    }

    function test_ringFollowsTheShapeOutside() {
        const stage = createTemporaryObject(stageComponent, testCase)
        const button = primary.createObject(stage, { x: 100, y: 60 })
        button.forceActiveFocus(Qt.TabFocusReason)
        const ring = findChild(button, "focusRing")
        compare(ring.opacity, 1)
        const outset = IceMetrics.focusRingOffset + IceMetrics.focusRingWidth
        compare(ring.width, button.width + 2 * outset)
        compare(ring.height, button.height + 2 * outset)
        compare(ring.border.color, IceColor.accent)
        compare(ring.border.width, IceMetrics.focusRingWidth)
        // Between the fill and the ring lies the gap, stage-white; the ring itself is accent.
        const image = grabImage(stage)
        const midY = Math.round(button.y + button.height / 2)
        const gap = image.pixel(button.x - 1, midY)
        const line = image.pixel(button.x - outset + 1, midY)
        compare(Qt.colorEqual(gap, IceColor.surface), true)
        compare(Qt.colorEqual(line, IceColor.accent), true)
    }
}
