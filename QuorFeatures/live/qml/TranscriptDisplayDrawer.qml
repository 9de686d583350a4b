import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Live

// The drawer that sets how the workspace transcript looks and how opaque the floating subtitles'
// background is. Every control writes the desktop settings at once; closing undoes nothing.
DesktopDrawer {
    id: root

    property alias desktop: display.desktop
    readonly property alias display: display

    signal closed()

    title: Texts.tr("desktop.display.title")
    subtitle: Texts.tr("desktop.display.subtitle")
    onCloseRequested: root.closed()

    TranscriptDisplayModel {
        id: display
    }

    function fontFamily(key) {
        return key === "serif" ? "serif" : key === "mono" ? "monospace" : IceTextStyle.body.family
    }
    function captionColour(id) {
        const swatches = display.swatches
        for (let i = 0; i < swatches.length; ++i) {
            if (swatches[i].id === id) return swatches[i].fill
        }
        return IceColor.ink
    }

    component Section: ColumnLayout {
        id: section
        property string label
        property string value
        default property alias control: holder.data
        Layout.fillWidth: true
        spacing: 10
        Layout.topMargin: 12
        Layout.bottomMargin: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                text: section.label
                textFormat: Text.PlainText
                font: IceTextStyle.smallEmphasis
                color: IceColor.ink
            }
            Item { Layout.fillWidth: true }
            Text {
                visible: section.value !== ""
                text: section.value
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.accent
            }
        }
        ColumnLayout {
            id: holder
            Layout.fillWidth: true
            spacing: 10
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            Layout.topMargin: 2
            color: IceColor.lineSoft
            Accessible.ignored: true
        }
    }

    component Segment: Rectangle {
        id: segment
        property string label
        property bool selected
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: Math.max(32, segmentText.implicitHeight + 12)
        radius: 9
        color: selected ? IceColor.surface : "transparent"
        Text {
            id: segmentText
            anchors.centerIn: parent
            text: segment.label
            textFormat: Text.PlainText
            font: IceTextStyle.smallEmphasis
            color: segment.selected ? IceColor.brandText : IceColor.secondaryOnWhite
        }
    }

    // Preview.
    ColumnLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: 12
        spacing: 10
        Text {
            text: Texts.tr("desktop.display.preview").toUpperCase()
            textFormat: Text.PlainText
            font: IceTextStyle.metaSmall
            color: IceColor.secondaryOnWhite
        }
        // Its height keeps the original line's room while the translation shows alone, so
        // choosing the content never moves the controls below under the pointer.
        Rectangle {
            objectName: "previewCard"
            Layout.fillWidth: true
            implicitHeight: previewOriginal.implicitHeight + previewLines.spacing
                            + previewTranslation.implicitHeight + 36
            radius: 17
            color: IceColor.surfaceSoft
            border.width: 1
            border.color: IceColor.line
            // A column, not a layout: the hidden original keeps its width, and with it the
            // height it would take.
            Column {
                id: previewLines
                x: 20
                y: 18
                width: parent.width - 40
                spacing: 8
                Text {
                    id: previewOriginal
                    objectName: "previewOriginal"
                    width: previewLines.width
                    visible: display.showOriginal
                    text: display.sampleOriginal
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: root.fontFamily(display.fontKey)
                    font.pixelSize: display.size * 0.75
                    color: root.captionColour(display.colour)
                }
                Text {
                    id: previewTranslation
                    objectName: "previewTranslation"
                    width: previewLines.width
                    text: display.sampleTranslation
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: root.fontFamily(display.fontKey)
                    font.pixelSize: display.size
                    font.weight: Font.DemiBold
                    color: root.captionColour(display.colour)
                }
            }
        }
    }

    Section {
        label: Texts.tr("desktop.display.contentLabel")
        Rectangle {
            id: contentTrack
            Layout.fillWidth: true
            implicitHeight: contentRow.implicitHeight + 8
            radius: 12
            color: IceColor.canvas
            border.width: activeFocus ? 2 : 0
            border.color: IceColor.accent
            activeFocusOnTab: true
            AccessibilityID.id: "desktop.display.content"
            Accessible.role: Accessible.Button
            Accessible.name: Texts.tr("desktop.display.contentLabel")
            Accessible.description: display.showOriginal ? Texts.tr("desktop.display.content.both")
                                                         : Texts.tr("desktop.display.content.translation")
            signal clicked()
            onClicked: display.toggleShowOriginal()
            IcePressable.returnKeys: true
            Keys.onSpacePressed: clicked()
            RowLayout {
                id: contentRow
                x: 4
                y: 4
                width: parent.width - 8
                spacing: 4
                // One element for a screen reader, which hears the chosen half.
                Accessible.ignored: true
                Segment { label: Texts.tr("desktop.display.content.both"); selected: display.showOriginal }
                Segment { label: Texts.tr("desktop.display.content.translation"); selected: !display.showOriginal }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: contentTrack.clicked()
            }
        }
    }

    Section {
        label: Texts.tr("desktop.display.sizeLabel")
        value: display.sizeText
        Slider {
            id: sizeSlider
            Layout.fillWidth: true
            from: 16
            to: 36
            // What a screen reader reads as the range; Qt looks for these names.
            readonly property real minimumValue: from
            readonly property real maximumValue: to
            stepSize: 1
            snapMode: Slider.SnapAlways
            palette.dark: IceColor.accent
            value: display.size
            AccessibilityID.id: "desktop.display.size"
            Accessible.name: Texts.tr("desktop.display.sizeLabel")
            Accessible.description: display.sizeText
            onMoved: display.setSize(value)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text { text: "16 pt"; textFormat: Text.PlainText; font: IceTextStyle.small; color: IceColor.muted }
            Item { Layout.fillWidth: true }
            Text { text: "36 pt"; textFormat: Text.PlainText; font: IceTextStyle.small; color: IceColor.muted }
        }
    }

    Section {
        label: Texts.tr("desktop.display.fontLabel")
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: fontRow.implicitHeight + 8
            radius: 12
            color: IceColor.canvas
            RowLayout {
                id: fontRow
                x: 4
                y: 4
                width: parent.width - 8
                spacing: 4
                Repeater {
                    model: [["system", "desktop.display.font.system"], ["serif", "desktop.display.font.serif"],
                            ["mono", "desktop.display.font.mono"]]
                    Segment {
                        id: fontChip
                        required property var modelData
                        label: Texts.tr(modelData[1])
                        selected: display.fontKey === modelData[0]
                        activeFocusOnTab: true
                        border.width: activeFocus ? 2 : 0
                        border.color: IceColor.accent
                        AccessibilityID.id: "desktop.display.font." + modelData[0]
                        Accessible.role: Accessible.Button
                        Accessible.name: label
                        Accessible.selectable: true
                        Accessible.selected: selected
                        signal clicked()
                        onClicked: display.selectFont(modelData[0])
                        IcePressable.returnKeys: true
                        Keys.onSpacePressed: clicked()
                        MouseArea {
                            anchors.fill: parent
                            onClicked: fontChip.clicked()
                        }
                    }
                }
            }
        }
    }

    Section {
        label: Texts.tr("desktop.display.colourLabel")
        RowLayout {
            spacing: 6
            Repeater {
                model: display.swatches
                Item {
                    id: swatch
                    required property var modelData
                    readonly property bool selected: display.colour === modelData.id
                    implicitWidth: 44
                    implicitHeight: 44
                    activeFocusOnTab: true
                    AccessibilityID.id: "desktop.display.colour." + modelData.id
                    Accessible.role: Accessible.Button
                    Accessible.name: Texts.tr(modelData.nameKey)
                    Accessible.selectable: true
                    Accessible.selected: selected
                    signal clicked()
                    onClicked: display.selectColour(modelData.id)
                    IcePressable.returnKeys: true
                    Keys.onSpacePressed: clicked()
                    // The selection mark; the keyboard's focus draws its own ring around it.
                    Rectangle {
                        id: selectionRing
                        objectName: "selectionRing"
                        anchors.centerIn: parent
                        width: 34
                        height: 34
                        radius: 17
                        color: "transparent"
                        border.width: swatch.selected ? 2 : 1
                        border.color: swatch.selected ? IceColor.accent : IceColor.line
                    }
                    IceFocusRing {
                        target: selectionRing
                        shapeRadius: selectionRing.radius
                        shown: swatch.activeFocus
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        width: 30
                        height: 30
                        radius: 15
                        color: swatch.modelData.fill
                        border.width: 3
                        border.color: IceColor.surface
                        // The chosen colour is ticked, so a focus ring never passes for it.
                        IceSymbol {
                            objectName: "selectionTick"
                            anchors.centerIn: parent
                            visible: swatch.selected
                            name: "checkmark"
                            size: 12
                            color: IceColor.surface
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: swatch.clicked()
                    }
                }
            }
        }
    }

    Section {
        label: Texts.tr("desktop.display.section.subtitles")
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text { text: Texts.tr("desktop.display.opacityLabel"); textFormat: Text.PlainText; font: IceTextStyle.small; color: IceColor.muted }
            Item { Layout.fillWidth: true }
            Text { text: display.opacityText; textFormat: Text.PlainText; font: IceTextStyle.small; color: IceColor.accent }
        }
        Slider {
            Layout.fillWidth: true
            from: 0.3
            to: 1.0
            // What a screen reader reads as the range; Qt looks for these names.
            readonly property real minimumValue: from
            readonly property real maximumValue: to
            stepSize: 0.01
            snapMode: Slider.SnapAlways
            palette.dark: IceColor.accent
            value: display.opacity
            AccessibilityID.id: "desktop.display.opacity"
            Accessible.name: Texts.tr("desktop.display.opacityLabel")
            Accessible.description: display.opacityText
            onMoved: display.setOpacity(value)
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: panelLines.implicitHeight + 36
            radius: 14
            color: "#3D5F73"
            Accessible.ignored: true
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: IceColor.subtitleBox
                opacity: display.opacity
            }
            ColumnLayout {
                id: panelLines
                x: 16
                y: 18
                width: parent.width - 32
                spacing: 8
                Text { Layout.fillWidth: true; text: display.sampleOriginal; textFormat: Text.PlainText; wrapMode: Text.Wrap; font: IceTextStyle.small; color: IceColor.subtitleOriginal }
                Text { Layout.fillWidth: true; text: display.sampleTranslation; textFormat: Text.PlainText; wrapMode: Text.Wrap; font: IceTextStyle.actionLabel; color: IceColor.surface }
            }
        }
        Text {
            Layout.fillWidth: true
            text: Texts.tr("desktop.display.opacityHint")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: IceTextStyle.small
            color: IceColor.muted
        }
    }

    footer: RowLayout {
        width: parent ? parent.width : 0
        spacing: 12
        IceOutlineButton {
            Layout.fillWidth: false
            AccessibilityID.id: "desktop.display.reset"
            text: Texts.tr("desktop.display.reset")
            onClicked: display.resetToDefaults()
        }
        Item { Layout.fillWidth: true }
        IcePrimaryButton {
            Layout.fillWidth: false
            AccessibilityID.id: "desktop.display.done"
            text: "✓ " + Texts.tr("desktop.display.done")
            Accessible.name: Texts.tr("desktop.display.done")
            onClicked: root.closed()
        }
    }
}
