import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Interpreter
import QuorFeatures.Live
import QuorFeatures.Settings
import QuorFeatures.VirtualMic

// The audio settings' section on the virtual-microphone driver: its state, a test phrase, remove,
// install or update, and how far the original audio is lowered while the interpreter speaks. It
// shows the models' state and calls their actions; it keeps no state of its own. A section of
// the settings pages' family.
SettingsSection {
    id: root

    required property VirtualMicModel virtualMic
    // Reads the desktop settings' interpreter switch and original level; stores a new level.
    required property InterpreterModel interpreter
    required property LiveSessionModel session
    // The desktop settings; the card reads them through the interpreter's view of them.
    property DesktopSettingsStore desktop: null

    readonly property string stateName: virtualMic.stateName
    // The remover took the driver's files away; the audio server still has it until restarted.
    readonly property bool removalWaits: virtualMic.restartPending === "uninstall"
    readonly property bool removalLocked: interpreter.isEnabled
        && ["paused", "reconnecting", "preparing", "connecting", "live", "rotating"]
               .indexOf(session.stateName) >= 0
    // "installed", "outdated" or "missing".
    readonly property string availability: removalWaits ? "missing"
        : stateName === "installed" ? "installed"
        : stateName === "outdated" ? "outdated" : "missing"
    readonly property bool testEnabled: stateName === "installed" && !virtualMic.isTestPlaying
    readonly property bool removeEnabled: stateName !== "notInstalled" && !removalLocked
                                          && !removalWaits
    // What the status shows: the driver's state, or the restart a removal waits for.
    readonly property string shownState: removalWaits ? "needsRestart" : stateName
    readonly property string pillKey: ({
        installed: "desktop.audio.virtualMic.pill.installed %lld",
        outdated: "desktop.audio.virtualMic.pill.outdated",
        needsRestart: "desktop.audio.virtualMic.pill.needsRestart",
        notInstalled: "desktop.audio.virtualMic.pill.notInstalled"
    })[shownState] ?? "desktop.audio.virtualMic.pill.notInstalled"
    readonly property string pillText: shownState === "installed"
        ? Texts.tr(pillKey, [String(virtualMic.installedVersion)]) : Texts.tr(pillKey)
    // "warning" or "unknown" while not installed and current.
    readonly property string pillTone: shownState === "notInstalled" ? "unknown" : "warning"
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
        if (removalWaits)
            return plain + " " + Texts.tr("desktop.audio.virtualMic.hint.removeNeedsRestart")
        if (stateName === "needsRestart")
            return plain + " " + Texts.tr("desktop.audio.virtualMic.hint.needsRestart")
        return plain
    }
    readonly property string selectedLevel: interpreter.originalLevel === "muted" ? "muted" : "reduced"

    function chooseLevel(id) {
        if (id === "reduced" || id === "muted")
            interpreter.requestOriginalLevel(id)
    }

    title: "desktop.audio.virtualMic.title"

    // The driver row: its own title and the composed hint, then the status and the actions.
    RowLayout {
        Layout.fillWidth: true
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
                wrapMode: Text.Wrap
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
                implicitWidth: root.shownState === "installed" ? check.implicitWidth : pill.implicitWidth
                implicitHeight: root.shownState === "installed" ? check.implicitHeight : pill.implicitHeight
                AccessibilityID.id: "desktop.audio.virtualMic.status"
                Accessible.role: Accessible.StaticText
                Accessible.name: root.pillText

                IceSymbol {
                    id: check
                    anchors.centerIn: parent
                    visible: root.shownState === "installed"
                    name: "checkmark.circle.fill"
                    size: IceTextStyle.smallEmphasis.pixelSize
                    color: IceColor.brandText
                }
                AudioStatusPill {
                    id: pill
                    objectName: "statusPill"
                    anchors.centerIn: parent
                    visible: root.shownState !== "installed"
                    text: root.pillKey
                    args: root.shownState === "installed" ? [String(root.virtualMic.installedVersion)] : []
                    tone: root.pillTone
                    Accessible.ignored: true
                }
            }

            SettingsSecondaryButton {
                id: testButton
                title: root.virtualMic.isTestPlaying ? "desktop.audio.virtualMic.playing"
                                                     : "desktop.audio.virtualMic.test"
                symbol: "play"
                enabled: root.testEnabled
                opacity: enabled ? 1.0 : 0.5
                AccessibilityID.id: "desktop.audio.virtualMic.test"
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

    SettingsDivider {}

    SettingsRow {
        title: "desktop.audio.originalLevel"
        hint: "desktop.audio.originalLevel.hint"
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
