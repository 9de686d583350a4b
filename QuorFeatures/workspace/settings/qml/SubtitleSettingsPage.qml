import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Workspace

// The subtitle page: a preview of the floating panel, then its original-text switch, text size,
// box opacity and click-through. Every change is stored and saved at once, and the panel, which
// reads the same stores, follows it while the page is open. Opening or leaving the page never
// shows or hides the panel; only the help card's button shows it.
SettingsPageScaffold {
    id: root

    required property SettingsStore settings
    required property DesktopSettingsStore desktop
    // None when the application has no panel.
    required property SubtitlePresenter presenter
    required property DesktopActions actions

    readonly property alias form: form

    // The drop-down's report; also the path a re-chosen size would take, which saves again.
    function chooseSize(id) {
        form.selectSize(id)
    }

    page: "subtitles"
    title: "desktop.subtitles.title"
    description: "desktop.subtitles.description"

    SubtitleSettingsForm {
        id: form
        settings: root.settings
        desktop: root.desktop
    }

    // The preview: what lies behind the panel, the panel's box at the chosen opacity, and a
    // sample caption at the chosen size. It keeps the height of its tallest sample, so a choice
    // never moves the controls below it under the pointer.
    Rectangle {
        id: preview
        Layout.fillWidth: true
        Layout.bottomMargin: 18
        implicitHeight: Math.max(caption.implicitHeight, room.implicitHeight) + 28
        radius: IceRadius.settingsCard
        color: IceDesktop.subtitlePreviewBackdrop
        clip: true
        Accessible.role: Accessible.Grouping
        Accessible.name: Texts.tr("desktop.subtitles.previewLabel")
        AccessibilityID.id: "desktop.subtitles.preview"

        Rectangle {
            objectName: "previewBox"
            anchors.fill: parent
            radius: parent.radius
            color: IceColor.subtitleBox
            opacity: form.opacity
        }
        SubtitleView {
            id: caption
            x: 18
            y: Math.round((parent.height - implicitHeight) / 2)
            width: parent.width - 36
            lines: form.previewLines
            style: form.previewStyle
            fillsFrame: false
            compact: false
            pointSize: form.pointSize
            lineLimit: 2
            alignment: "leading"
        }
        // The sample with its original at the largest size, never drawn: the room it takes.
        SubtitleView {
            id: room
            objectName: "previewRoom"
            x: 18
            width: parent.width - 36
            opacity: 0
            Accessible.ignored: true
            lines: form.previewLines
            style: ({ fontSize: form.previewStyle.fontSize, showOriginal: true, backgroundOpacity: 0 })
            fillsFrame: false
            compact: false
            pointSize: form.largestPointSize
            lineLimit: 2
            alignment: "leading"
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            border.width: 1
            border.color: IceColor.line
        }
    }

    SettingsSection {
        SettingsRow {
            title: "desktop.subtitles.showOriginal"
            hint: "desktop.subtitles.showOriginal.hint"
            SettingsSwitch {
                title: "desktop.subtitles.showOriginal"
                AccessibilityID.id: "desktop.subtitles.showOriginal"
                checked: form.showOriginal
                onToggled: form.setShowOriginal(checked)
            }
        }
        SettingsRow {
            title: "desktop.subtitles.size"
            hint: "desktop.subtitles.size.hint"
            IceSelect {
                id: sizeSelect
                // Wider than the face, the menu opens from its trailing edge, inside the card.
                menu.x: sizeSelect.width - sizeSelect.menu.width
                label: Texts.tr("desktop.subtitles.size")
                selectedID: form.sizeID
                options: form.sizeIDs.map(id => ({ id: id, title: Texts.tr("desktop.subtitles.size." + id) }))
                size: "regular"
                textStyle: IceTextStyle.small
                identifier: "desktop.subtitles.size"
                fillsWidth: false
                onSelected: (id) => root.chooseSize(id)
            }
        }
        SettingsRow {
            title: "desktop.subtitles.opacity"
            hint: "desktop.subtitles.opacity.hint"
            RowLayout {
                spacing: 12
                T.Slider {
                    id: opacitySlider
                    Layout.preferredWidth: 240
                    implicitWidth: 240
                    implicitHeight: IceMetrics.minimumHitTarget
                    from: form.minimumOpacity
                    to: form.maximumOpacity
                    stepSize: 0.01
                    snapMode: T.Slider.SnapAlways
                    value: form.opacity
                    focusPolicy: Qt.StrongFocus
                    onMoved: form.setOpacity(value)
                    // What a screen reader reads as the range; Qt looks for these names.
                    readonly property real minimumValue: from
                    readonly property real maximumValue: to
                    Accessible.name: Texts.tr("desktop.subtitles.opacity")
                    Accessible.description: form.opacityText
                    AccessibilityID.id: "desktop.subtitles.opacity"

                    background: Rectangle {
                        x: opacitySlider.leftPadding
                        y: opacitySlider.topPadding + opacitySlider.availableHeight / 2 - height / 2
                        width: opacitySlider.availableWidth
                        height: 4
                        radius: 2
                        color: IceColor.line
                        Rectangle {
                            width: opacitySlider.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: IceColor.accent
                        }
                    }
                    handle: Rectangle {
                        x: opacitySlider.leftPadding + opacitySlider.visualPosition
                           * (opacitySlider.availableWidth - width)
                        y: opacitySlider.topPadding + opacitySlider.availableHeight / 2 - height / 2
                        width: 20
                        height: 20
                        radius: 10
                        color: IceColor.surface
                        border.width: 1
                        border.color: opacitySlider.pressed ? IceColor.accent : IceColor.line

                        IceFocusRing {
                            shown: opacitySlider.visualFocus
                            shapeRadius: 10
                        }
                    }
                }
                Text {
                    objectName: "opacityPercent"
                    Layout.preferredWidth: 44
                    text: form.opacityText
                    textFormat: Text.PlainText
                    font: IceTextStyle.small
                    color: IceColor.ink
                    horizontalAlignment: Text.AlignRight
                    Accessible.ignored: true
                }
            }
        }
        SettingsRow {
            title: "desktop.subtitles.clickThrough"
            hint: "desktop.subtitles.clickThrough.hint"
            SettingsSwitch {
                title: "desktop.subtitles.clickThrough"
                AccessibilityID.id: "desktop.subtitles.clickThrough"
                checked: root.actions.clickThrough
                onToggled: root.actions.clickThrough = checked
            }
        }
    }

    SettingsHelpCard {
        icon: "captions.bubble"
        title: "desktop.subtitles.help.title"
        hint: "desktop.subtitles.help.hint"
        SettingsSecondaryButton {
            title: "desktop.subtitles.preview"
            symbol: "arrow.right"
            enabled: root.presenter !== null
            AccessibilityID.id: "desktop.subtitles.previewButton"
            onClicked: if (root.presenter) root.presenter.show()
        }
    }
}
