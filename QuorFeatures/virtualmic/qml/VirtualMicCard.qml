import QtQuick
import QtQuick.Layouts
import QuorDesign

// The audio settings' section on the virtual-microphone driver: its state, a test phrase, remove,
// install or update, and how far the original audio is lowered while the interpreter speaks. It
// shows the models' state and calls their actions; it keeps no state of its own.
IceCard {
    id: root

    required property var virtualMic
    // Reads the desktop settings' interpreter switch and original level; stores a new level.
    required property var interpreter
    required property var session

    readonly property string stateName: virtualMic.stateName
    readonly property bool removalLocked: interpreter.isEnabled
        && ["paused", "reconnecting", "preparing", "connecting", "live", "rotating"]
               .indexOf(session.stateName) >= 0
    // "installed", "outdated" or "missing".
    readonly property string availability: stateName === "installed" ? "installed"
        : stateName === "outdated" ? "outdated" : "missing"
    readonly property bool testEnabled: stateName === "installed" && !virtualMic.isTestPlaying
    readonly property bool removeEnabled: stateName !== "notInstalled" && !removalLocked
    readonly property string pillKey: ({
        installed: "desktop.audio.virtualMic.pill.installed %lld",
        outdated: "desktop.audio.virtualMic.pill.outdated",
        needsRestart: "desktop.audio.virtualMic.pill.needsRestart",
        notInstalled: "desktop.audio.virtualMic.pill.notInstalled"
    })[stateName] ?? "desktop.audio.virtualMic.pill.notInstalled"
    readonly property string pillText: stateName === "installed"
        ? Texts.tr(pillKey, [String(virtualMic.installedVersion)]) : Texts.tr(pillKey)
    // "warning" or "unknown" while not installed and current.
    readonly property string pillTone: stateName === "notInstalled" ? "unknown" : "warning"
    readonly property string failedPackage: virtualMic.failedPackage ?? ""
    readonly property string hintText: {
        if (removalLocked)
            return Texts.tr("desktop.audio.virtualMic.hint.removeLocked")
        const plain = Texts.tr("desktop.audio.virtualMic.hint")
        if (failedPackage !== "")
            return plain + " " + Texts.tr(failedPackage === "install"
                                    ? "desktop.audio.virtualMic.hint.installFailed"
                                    : "desktop.audio.virtualMic.hint.removeFailed")
        if (stateName === "outdated")
            return plain + " " + Texts.tr("desktop.audio.virtualMic.hint.outdated %1$@ %2$lld %3$lld",
                                    [virtualMic.appVersion, String(virtualMic.installedVersion),
                                     String(virtualMic.bundledVersion)])
        if (stateName === "needsRestart")
            return plain + " " + Texts.tr("desktop.audio.virtualMic.hint.needsRestart")
        return plain
    }
    readonly property string selectedLevel: interpreter.originalLevel === "muted" ? "muted" : "reduced"

    function chooseLevel(id) {
        if (id === "reduced" || id === "muted")
            interpreter.requestOriginalLevel(id)
    }

    radius: IceRadius.settingsCard
    padding: 0

    contentItem: ColumnLayout {
        spacing: 0

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 16
            text: Texts.tr("desktop.audio.virtualMic.title")
            textFormat: Text.PlainText
            font: IceTextStyle.small
            color: IceColor.muted
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        // The driver row.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 19
            Layout.bottomMargin: 19
            spacing: 20

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: Texts.tr("desktop.audio.virtualMic.title")
                    textFormat: Text.PlainText
                    font: IceTextStyle.smallEmphasis
                    color: IceColor.ink
                }
                Text {
                    id: hint
                    Layout.fillWidth: true
                    text: root.hintText
                    textFormat: Text.PlainText
                    font: IceTextStyle.small
                    color: IceColor.muted
                    wrapMode: Text.Wrap
                    AccessibilityID.id: "desktop.audio.virtualMic.hint"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignVCenter
                spacing: 8

                Item {
                    id: status
                    implicitWidth: root.stateName === "installed" ? check.implicitWidth : pill.implicitWidth
                    implicitHeight: root.stateName === "installed" ? check.implicitHeight : pill.implicitHeight
                    AccessibilityID.id: "desktop.audio.virtualMic.status"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: root.pillText

                    IceSymbol {
                        id: check
                        anchors.centerIn: parent
                        visible: root.stateName === "installed"
                        name: "checkmark.circle.fill"
                        size: IceTextStyle.smallEmphasis.pixelSize
                        color: IceColor.brandText
                    }
                    Rectangle {
                        id: pill
                        objectName: "statusPill"
                        anchors.centerIn: parent
                        visible: root.stateName !== "installed"
                        readonly property string tone: root.pillTone
                        implicitWidth: pillLabel.implicitWidth + 20
                        implicitHeight: pillLabel.implicitHeight + 8
                        radius: height / 2
                        color: tone === "warning" ? IceColor.noticeWarningBackground : IceColor.surfaceSoft
                        border.width: 1
                        border.color: tone === "warning" ? IceColor.noticeWarningBorder : IceColor.line
                        Text {
                            id: pillLabel
                            anchors.centerIn: parent
                            text: root.pillText
                            textFormat: Text.PlainText
                            font: IceTextStyle.smallEmphasis
                            color: pill.tone === "warning" ? IceColor.warningText : IceColor.muted
                        }
                    }
                }

                IceSecondaryButton {
                    id: testButton
                    Layout.fillWidth: false
                    text: Texts.tr(root.virtualMic.isTestPlaying ? "desktop.audio.virtualMic.playing"
                                                               : "desktop.audio.virtualMic.test")
                    enabled: root.testEnabled
                    opacity: enabled ? 1.0 : 0.5
                    font: IceTextStyle.smallEmphasis
                    contentItem: Row {
                        spacing: 6
                        IceSymbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "play"
                            size: testButton.font.pixelSize
                            color: IceColor.ink
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: testButton.text
                            textFormat: Text.PlainText
                            font: testButton.font
                            color: IceColor.ink
                        }
                    }
                    AccessibilityID.id: "desktop.audio.virtualMic.test"
                    Accessible.name: text
                    onClicked: root.virtualMic.requestTestPlayback()
                }

                VirtualMicButton {
                    id: removeButton
                    title: "desktop.audio.virtualMic.remove"
                    symbol: "trash"
                    buttonStyle: "danger"
                    enabled: root.removeEnabled
                    opacity: enabled ? 1.0 : 0.5
                    AccessibilityID.id: "desktop.audio.virtualMic.remove"
                    onClicked: root.virtualMic.uninstall()
                }

                VirtualMicButton {
                    id: installButton
                    visible: root.availability === "missing"
                    title: "desktop.audio.virtualMic.install"
                    symbol: "arrow.down.to.line"
                    buttonStyle: "primary"
                    AccessibilityID.id: "desktop.audio.virtualMic.install"
                    onClicked: root.virtualMic.install()
                }

                VirtualMicButton {
                    id: updateButton
                    visible: root.availability === "outdated"
                    title: "desktop.audio.virtualMic.update"
                    symbol: "arrow.down.to.line"
                    buttonStyle: "primary"
                    AccessibilityID.id: "desktop.audio.virtualMic.update"
                    onClicked: root.virtualMic.install()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            implicitHeight: 1
            color: IceColor.divider
        }

        // The original-level row.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 16
            spacing: 20

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: Texts.tr("desktop.audio.originalLevel")
                    textFormat: Text.PlainText
                    font: IceTextStyle.smallEmphasis
                    color: IceColor.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: Texts.tr("desktop.audio.originalLevel.hint")
                    textFormat: Text.PlainText
                    font: IceTextStyle.small
                    color: IceColor.muted
                    wrapMode: Text.Wrap
                }
            }

            IceSelect {
                id: levelSelect
                label: Texts.tr("desktop.audio.originalLevel")
                selectedID: root.selectedLevel
                options: [
                    { id: "reduced", title: Texts.tr("desktop.audio.originalLevel.reduce") },
                    { id: "muted", title: Texts.tr("desktop.audio.originalLevel.mute") }
                ]
                size: "regular"
                textStyle: IceTextStyle.small
                identifier: "desktop.audio.originalLevel"
                fillsWidth: false
                onSelected: (id) => root.chooseLevel(id)
            }
        }
    }
}
