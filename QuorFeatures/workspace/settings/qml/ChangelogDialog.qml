import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QuorDesign

// The release notes over the settings window: the newest releases, each with its version, date
// and changes, or a warning when the notes could not be read. The close button has the focus;
// Return and Escape close it, the backdrop does not.
SettingsDialogFrame {
    id: root

    // ChangelogText's view of the state: "unavailable" and "entries".
    property var state: ({ unavailable: true, entries: [] })
    readonly property bool unavailable: state.unavailable === true
    readonly property var entries: state.entries ?? []
    readonly property alias closeButton: closeButton
    readonly property alias list: list

    maximumCardWidth: 560
    escapeCloses: true
    identifier: "desktop.changelogDialog"
    accessibleName: Texts.tr("changelog.title")
    initialFocus: closeButton

    Text {
        objectName: "changelogTitle"
        Layout.fillWidth: true
        text: Texts.tr("changelog.title")
        textFormat: Text.PlainText
        font: IceTextStyle.dialogTitle
        color: IceColor.ink
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    RowLayout {
        objectName: "changelogUnavailable"
        Layout.fillWidth: true
        visible: root.unavailable
        spacing: 12
        IceSymbol {
            Layout.alignment: Qt.AlignTop
            name: "exclamationmark.triangle"
            size: 18
            color: IceColor.warningText
        }
        Text {
            Layout.fillWidth: true
            text: Texts.tr("changelog.unavailable")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            font: IceTextStyle.body
            color: IceColor.ink
            wrapMode: Text.Wrap
        }
    }

    ScrollView {
        id: list
        objectName: "changelogList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredHeight: Math.min(420, entryColumn.implicitHeight)
        Layout.maximumHeight: 420
        visible: !root.unavailable && root.entries.length > 0
        contentWidth: availableWidth
        contentHeight: entryColumn.implicitHeight
        clip: true
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: entryColumn
            width: list.availableWidth
            spacing: 0

            Repeater {
                model: root.entries
                delegate: ColumnLayout {
                    id: block
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0

                    Rectangle {
                        objectName: "changelogDivider"
                        Layout.fillWidth: true
                        implicitHeight: 1
                        visible: block.index > 0
                        color: IceColor.lineSoft
                        Accessible.ignored: true
                    }
                    // One release: a group named by its version and date that holds its
                    // changes, each heard on its own.
                    ColumnLayout {
                        objectName: "changelog.entry." + block.modelData.version
                        Layout.fillWidth: true
                        Layout.topMargin: 16
                        Layout.bottomMargin: 16
                        spacing: 8
                        Accessible.role: Accessible.Grouping
                        Accessible.name: block.modelData.label

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            // The group's name says both.
                            Text {
                                objectName: "entryVersion"
                                Accessible.ignored: true
                                Layout.alignment: Qt.AlignBaseline
                                text: block.modelData.version
                                textFormat: Text.PlainText
                                font: IceTextStyle.cardTitle
                                color: IceColor.ink
                            }
                            Item {
                                Layout.fillWidth: true
                                Layout.minimumWidth: 8
                            }
                            Text {
                                objectName: "entryDate"
                                Accessible.ignored: true
                                Layout.alignment: Qt.AlignBaseline
                                text: block.modelData.date
                                textFormat: Text.PlainText
                                font: IceTextStyle.small
                                color: IceColor.secondaryOnWhite
                            }
                        }
                        Repeater {
                            model: block.modelData.changes
                            delegate: RowLayout {
                                id: change
                                required property string modelData
                                Layout.fillWidth: true
                                spacing: 8
                                Text {
                                    Layout.alignment: Qt.AlignTop
                                    text: "\u2022"
                                    textFormat: Text.PlainText
                                    font: IceTextStyle.body
                                    color: IceColor.muted
                                    Accessible.ignored: true
                                }
                                Text {
                                    objectName: "entryChange"
                                    Layout.fillWidth: true
                                    text: change.modelData
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                    textFormat: Text.PlainText
                                    font: IceTextStyle.body
                                    color: IceColor.ink
                                    lineHeightMode: Text.FixedHeight
                                    lineHeight: fontInfo.height + 4
                                    wrapMode: Text.Wrap
                                    FontMetrics {
                                        id: fontInfo
                                        font: IceTextStyle.body
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        IcePrimaryButton {
            id: closeButton
            Layout.fillWidth: false
            Layout.maximumWidth: 120
            Layout.preferredWidth: Math.min(120, implicitWidth)
            focusPolicy: Qt.StrongFocus
            text: Texts.tr("common.close")
            AccessibilityID.id: "desktop.changelogClose"
            onClicked: root.dismissRequested()
        }
    }
}
