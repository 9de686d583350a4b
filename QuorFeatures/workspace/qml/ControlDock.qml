import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Interpreter
import QuorFeatures.Share
import QuorFeatures.Workspace

// The floating bar at the bottom of the workspace from which a live session is run: the level
// meter, the status line with the context badge, a second line and the route chip on the left;
// the presentation's buttons on the right, split around the first share button, with the
// subtitles, interpreter and microphone toggles in their midst. It holds no state: it draws
// `presentation` and forwards every press.
Item {
    id: root

    // The dock's presentation (statusKey, secondLineKey, tone, leading, trailing).
    property var presentation: ({ statusKey: "", secondLineKey: "", tone: "normal",
                                  leading: [], trailing: [] })
    property real level: 0
    property bool isLive: false
    property bool isContextApplied: false
    property ContextBadgePulse contextPulse: null
    property bool reduceMotion: false
    property bool isNarrow: false
    // The interpreter model, or null when the build has none (its control is then absent).
    property InterpreterModel interpreter: null
    // The microphone switch model, or null (its toggle is then absent).
    property MicrophoneSwitchModel microphone: null
    // The share model, or null when the build offers no sharing (its button is then absent).
    property ShareModel share: null
    property bool subtitlesAvailable: false
    property bool subtitlesVisible: false

    // The press of a presentation button, by action name.
    signal perform(string action)
    signal toggleSubtitles()
    signal toggleMicrophone()
    signal openSystemAudioSettings()

    // The share button, when the presentation has one.
    function shareButton() {
        for (const repeater of [leadingButtons, trailingButtons]) {
            for (let i = 0; i < repeater.count; ++i) {
                const holder = repeater.itemAt(i)
                if (holder && holder.item && holder.modelData.action === "share")
                    return holder.item
            }
        }
        return null
    }

    // A button that had the keyboard's focus went with the state (start, pause, ...): the focus
    // moves to the button that takes its place, else to the subtitles toggle, so it stays in the
    // dock. There it waits for the state's next buttons (Stop leads through "stopping", which
    // has none, to New session) unless the user moves it on.
    property bool _awaitingButton: false
    function _firstEnabledButton() {
        for (const repeater of [trailingButtons, leadingButtons]) {
            for (let i = 0; i < repeater.count; ++i) {
                const holder = repeater.itemAt(i)
                if (holder && holder.item && holder.item.enabled)
                    return holder.item
            }
        }
        return null
    }
    function _refocus() {
        Qt.callLater(() => {
            if (!root || !subtitlesToggle || root.activeFocus || !root.visible)
                return
            const button = _firstEnabledButton()
            if (button) {
                button.forceActiveFocus(Qt.TabFocusReason)
                return
            }
            subtitlesToggle.forceActiveFocus(Qt.TabFocusReason)
            root._awaitingButton = subtitlesToggle.activeFocus
        })
    }
    onPresentationChanged: {
        if (!_awaitingButton)
            return
        Qt.callLater(() => {
            if (!root || !root._awaitingButton || !subtitlesToggle.activeFocus)
                return
            const button = _firstEnabledButton()
            if (button) {
                root._awaitingButton = false
                button.forceActiveFocus(Qt.TabFocusReason)
            }
        })
    }

    readonly property color statusColor: presentation.tone === "transitional" ? IceColor.warningText
        : presentation.tone === "danger" ? IceColor.danger : IceColor.ink
    readonly property bool routeChipShown: interpreter !== null && interpreter.routeChipVisible === true

    implicitWidth: bar.implicitWidth + 2 * bar.horizontalInset
    implicitHeight: bar.implicitHeight + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.tr("desktop.dock.label")
    AccessibilityID.id: AccessibilityIDs.desktop.dock

    IceShadowBox {
        anchors.fill: parent
        shadow: IceShadow.card
        cornerRadius: 22
    }
    Rectangle {
        objectName: "dockFill"
        anchors.fill: parent
        radius: 22
        color: IceColor.surface
        border.width: 1
        border.color: IceColor.line
    }

    RowLayout {
        id: bar
        readonly property real horizontalInset: root.isNarrow ? 12 : 17
        anchors.fill: parent
        anchors.leftMargin: horizontalInset
        anchors.rightMargin: horizontalInset
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        spacing: root.isNarrow ? 10 : 20

        // The status block.
        RowLayout {
            objectName: "statusBlock"
            spacing: root.isNarrow ? 9 : 13
            Layout.fillWidth: false

            MiniWave {
                level: root.level
                isLive: root.isLive
                isNarrow: root.isNarrow
            }

            ColumnLayout {
                spacing: 2

                RowLayout {
                    spacing: 8
                    Text {
                        objectName: AccessibilityIDs.desktop.dockStatus
                        text: Texts.tr(root.presentation.statusKey)
                        textFormat: Text.PlainText
                        font: IceTextStyle.dockStatus
                        color: root.statusColor
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    ContextBadge {
                        isApplied: root.isContextApplied
                        pulse: root.contextPulse
                        reduceMotion: root.reduceMotion
                    }
                }
                Text {
                    objectName: "dockSecondLine"
                    visible: root.presentation.secondLineKey.length > 0
                    Layout.maximumWidth: 360
                    text: visible ? Texts.tr(root.presentation.secondLineKey) : ""
                    textFormat: Text.PlainText
                    font: IceTextStyle.dockMeta
                    color: IceColor.muted
                    wrapMode: Text.Wrap
                }
                RouteChip {
                    visible: root.routeChipShown
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: root.isNarrow ? 0 : 12
        }

        // The button block (positioners: the buttons come and go with the presentation).
        Row {
            id: buttons
            objectName: "buttonBlock"
            Layout.alignment: Qt.AlignVCenter
            spacing: root.isNarrow ? 6 : 8

            Repeater {
                id: leadingButtons
                model: root.presentation.leading
                delegate: dockButton
            }

            Row {
                objectName: "toggles"
                anchors.verticalCenter: parent.verticalCenter
                spacing: root.isNarrow ? 6 : 8

                DockIconButton {
                    id: subtitlesToggle
                    objectName: AccessibilityIDs.desktop.dockSubtitles
                    name: Texts.tr("desktop.floatingSubtitles")
                    symbol: "captions.bubble"
                    role: root.subtitlesVisible ? "active" : "plain"
                    isOn: root.subtitlesAvailable && root.subtitlesVisible
                    isNarrow: root.isNarrow
                    enabled: root.subtitlesAvailable
                    onClicked: root.toggleSubtitles()
                    onActiveFocusChanged: if (!activeFocus) root._awaitingButton = false
                }
                Loader {
                    active: root.interpreter !== null
                    visible: active
                    sourceComponent: InterpreterControl {
                        interpreter: root.interpreter
                        isNarrow: root.isNarrow
                        onOpenSystemAudioSettings: () => root.openSystemAudioSettings()
                    }
                }
                DockIconButton {
                    readonly property bool on: root.microphone !== null && root.microphone.isOn === true
                    objectName: AccessibilityIDs.desktop.dockMicrophone
                    visible: root.microphone !== null
                    name: Texts.tr("desktop.microphone")
                    symbol: on ? "mic.fill" : "mic.slash"
                    role: on ? "active" : "quiet"
                    isOn: on
                    isNarrow: root.isNarrow
                    onClicked: root.toggleMicrophone()
                }
            }

            Repeater {
                id: trailingButtons
                model: root.presentation.trailing
                delegate: dockButton
            }
        }
    }

    Component {
        id: dockButton
        Loader {
            id: slot
            required property var modelData
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            sourceComponent: modelData.iconOnly ? iconButton : labelButton
            Component.onDestruction: if (item && item.activeFocus) root._refocus()

            Component {
                id: iconButton
                DockIconButton {
                    // The share button's look is the share model's.
                    readonly property bool isShare: slot.modelData.action === "share"
                    objectName: slot.modelData.identifier
                    name: Texts.tr(slot.modelData.titleKey)
                    // The model's reason, not `enabled`: an inert dock (a sheet over it) is no
                    // session to start.
                    help: isShare && root.share !== null && !root.share.buttonEnabled
                          ? Texts.tr("desktop.share.help") : null
                    symbol: slot.modelData.symbol
                    role: isShare && root.share !== null && root.share.buttonSharing ? "active"
                                                                                    : slot.modelData.role
                    isNarrow: root.isNarrow
                    enabled: isShare && root.share !== null ? root.share.buttonEnabled
                                                            : slot.modelData.enabled
                    onClicked: root.perform(slot.modelData.action)
                }
            }
            Component {
                id: labelButton
                DockLabelButton {
                    objectName: slot.modelData.identifier
                    text: Texts.tr(slot.modelData.titleKey)
                    symbol: slot.modelData.symbol
                    isPrimary: slot.modelData.primary
                    horizontalSpace: root.isNarrow ? 10 : 14
                    enabled: slot.modelData.enabled
                    onClicked: root.perform(slot.modelData.action)
                }
            }
        }
    }
}
