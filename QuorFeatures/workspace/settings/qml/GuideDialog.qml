import QtQuick
import QtQuick.Layouts
import QuorDesign

// The first-session guide: three fixed steps and a done button. Only the done button or Return
// closes it; Escape and the backdrop do not.
SettingsDialogFrame {
    id: root

    readonly property var steps: [
        { title: "desktop.guide.source.title", body: "desktop.guide.source.body" },
        { title: "desktop.guide.languages.title", body: "desktop.guide.languages.body" },
        { title: "desktop.guide.start.title", body: "desktop.guide.start.body" }
    ]
    readonly property alias doneButton: doneButton

    // The paragraph is styled text for its bold title; every run goes through this.
    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    maximumCardWidth: 440
    escapeCloses: false
    identifier: "desktop.guide"
    accessibleName: Texts.tr("desktop.guide.title")
    initialFocus: doneButton

    Text {
        objectName: "guideTitle"
        Layout.fillWidth: true
        text: Texts.tr("desktop.guide.title")
        textFormat: Text.PlainText
        font: IceTextStyle.dialogTitle
        color: IceColor.ink
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12

        Repeater {
            model: root.steps
            delegate: RowLayout {
                id: step
                required property var modelData
                required property int index
                objectName: "guideStep" + (index + 1)
                Layout.fillWidth: true
                spacing: 12

                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    // Level with the paragraph's first line.
                    Layout.topMargin: Math.max(0, (paragraph.lineHeightPx - 20) / 2)
                    implicitWidth: 20
                    implicitHeight: 20
                    radius: 10
                    color: IceColor.accentTint
                    Accessible.ignored: true
                    Text {
                        anchors.centerIn: parent
                        text: String(step.index + 1)
                        textFormat: Text.PlainText
                        font: IceTextStyle.meta
                        color: IceColor.accent
                    }
                }
                Text {
                    id: paragraph
                    objectName: "guideParagraph"
                    readonly property real lineHeightPx: fontMetrics.height
                    Layout.fillWidth: true
                    text: "<span style=\"font-weight:600\">" + root.escaped(Texts.tr(step.modelData.title)) + "</span>"
                          + root.escaped(" \u2014 " + Texts.tr(step.modelData.body))
                    textFormat: Text.RichText
                    font: IceTextStyle.small
                    color: IceColor.muted
                    wrapMode: Text.Wrap
                    Accessible.name: Texts.tr(step.modelData.title) + " \u2014 " + Texts.tr(step.modelData.body)
                    FontMetrics {
                        id: fontMetrics
                        font: paragraph.font
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        IcePrimaryButton {
            id: doneButton
            Layout.fillWidth: false
            Layout.maximumWidth: 120
            Layout.preferredWidth: Math.min(120, implicitWidth)
            focusPolicy: Qt.StrongFocus
            text: Texts.tr("desktop.guide.done")
            AccessibilityID.id: "desktop.guide.done"
            onClicked: root.dismissRequested()
        }
    }
}
