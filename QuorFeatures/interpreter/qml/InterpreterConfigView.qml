import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Interpreter

// The interpreter's settings: which directions are spoken (theirs to the user, the user's into
// the virtual microphone), a note while the user's direction is on and the microphone off, and
// one button that starts interpreting, stops it, or leads to what blocks the start. Everything
// shown is read from the interpreter model; Return presses the button while it is enabled.
FocusScope {
    id: root

    // May be null.
    property InterpreterModel interpreter: null
    // Decorative motion stays off while the desktop asks for reduced motion.
    property bool reduceMotion: false
    // The corners of the surface it is shown on.
    property real cornerRadius: 0

    signal openSystemAudioSettings()

    readonly property bool isEnabled: !!(interpreter && interpreter.isEnabled)
    readonly property bool readsTheirs: !!(interpreter && interpreter.readsTheirs)
    readonly property bool readsMine: !!(interpreter && interpreter.readsMine)
    readonly property bool showsMicNote: !!(interpreter && interpreter.showsMicNote)
    readonly property string blockedReason: interpreter && interpreter.blockedReason ? String(interpreter.blockedReason) : ""
    readonly property var footer: InterpreterViewRules.interpreterFooter(isEnabled, blockedReason)
    readonly property bool hasReason: footer.reasonKey !== undefined && footer.reasonKey !== null
    readonly property alias footerButton: footerButton
    readonly property alias theirsSwitch: theirs
    readonly property alias mineSwitch: mine

    // Each opening starts the switches from the model's settings.
    function resetSwitches() {
        theirs.isOn = theirs.value
        mine.isOn = mine.value
    }

    function performFooter() {
        if (!interpreter || !footer.isEnabled)
            return
        switch (footer.action) {
        case "start":
            interpreter.requestStart()
            break
        case "stop":
            interpreter.requestStop()
            break
        case "promptDriver":
            interpreter.isConfigPresented = false
            // Blocked on the virtual microphone: the model raises its install or update prompt.
            interpreter.requestStart()
            break
        case "openSystemAudioSettings":
            interpreter.isConfigPresented = false
            root.openSystemAudioSettings()
            break
        }
    }

    implicitWidth: 328
    implicitHeight: column.implicitHeight + 36
    width: 328
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.tr("desktop.interpreter.title")
    AccessibilityID.id: "desktop.interpreter.popover"

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = footerButton.enabled
            if (footerButton.enabled)
                root.performFooter()
        }
    }

    component DirectionSwitch: ColumnLayout {
        id: direction
        property string title
        property string hint
        // The model's setting.
        property bool value: false
        property string identifier
        // Its own copy, so a flip shows at once and the model's echo calls nothing.
        property bool isOn: value
        readonly property alias toggle: toggle
        signal flipped(bool on)

        onValueChanged: isOn = value
        onIsOnChanged: {
            toggle.checked = isOn
            if (isOn !== value)
                flipped(isOn)
        }

        Layout.fillWidth: true
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: direction.title
                textFormat: Text.PlainText
                font: IceTextStyle.smallEmphasis
                color: IceColor.ink
                Accessible.ignored: true
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            T.Switch {
                id: toggle
                checked: direction.isOn
                onToggled: direction.isOn = checked
                focusPolicy: Qt.StrongFocus
                implicitWidth: 38
                implicitHeight: 22
                padding: 0
                Accessible.name: direction.title
                AccessibilityID.id: direction.identifier
                indicator: Rectangle {
                    id: track
                    implicitWidth: 38
                    implicitHeight: 22
                    radius: 11
                    color: toggle.checked ? IceColor.accent : IceColor.syncOff
                    Rectangle {
                        x: toggle.checked ? parent.width - width - 2 : 2
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        radius: 9
                        color: IceColor.surface
                        Behavior on x { enabled: !root.reduceMotion; NumberAnimation { duration: 120 } }
                    }
                    IceFocusRing {
                        shown: toggle.visualFocus
                        shapeRadius: track.radius
                    }
                }
                contentItem: Item {}
            }
        }
        Text {
            Layout.fillWidth: true
            text: direction.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: IceTextStyle.small
            color: IceColor.muted
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: IceColor.surface
    }

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: parent.width - 36
        spacing: 12

        Text {
            text: Texts.tr("desktop.interpreter.title")
            textFormat: Text.PlainText
            font: IceTextStyle.smallEmphasis
            color: IceColor.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        DirectionSwitch {
            id: theirs
            title: Texts.tr("desktop.interpreter.theirs")
            hint: Texts.tr("desktop.interpreter.theirs.hint")
            value: root.readsTheirs
            identifier: "desktop.interpreter.theirs"
            onFlipped: (on) => { if (root.interpreter) root.interpreter.requestReadsTheirs(on) }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: IceColor.lineSoft
            Accessible.ignored: true
        }

        DirectionSwitch {
            id: mine
            title: Texts.tr("desktop.interpreter.mine")
            hint: Texts.tr("desktop.interpreter.mine.hint")
            value: root.readsMine
            identifier: "desktop.interpreter.mine"
            onFlipped: (on) => { if (root.interpreter) root.interpreter.requestReadsMine(on) }
        }

        Rectangle {
            visible: root.showsMicNote
            Layout.fillWidth: true
            implicitHeight: micNote.implicitHeight + 16
            radius: 12
            color: IceColor.surfaceSoft
            border.width: 1
            border.color: IceColor.line
            Accessible.role: Accessible.StaticText
            Accessible.name: Texts.tr("desktop.interpreter.micNote")
            AccessibilityID.id: "desktop.interpreter.micNote"
            RowLayout {
                id: micNote
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 8
                IceSymbol {
                    Layout.alignment: Qt.AlignTop
                    name: "mic.slash"
                    size: 13
                    color: IceColor.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: Texts.tr("desktop.interpreter.micNote")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: IceTextStyle.sized("small", 11)
                    color: IceColor.muted
                    Accessible.ignored: true
                }
            }
        }

        T.AbstractButton {
            id: footerButton
            readonly property bool isStop: root.footer.action === "stop"
            Layout.fillWidth: true
            implicitHeight: Math.max(40, label.implicitHeight + 16)
            enabled: root.footer.isEnabled
            focusPolicy: Qt.StrongFocus
            text: Texts.tr(root.footer.titleKey)
            opacity: !enabled ? 0.5 : down ? 0.75 : 1
            Accessible.role: Accessible.Button
            Accessible.name: text
            AccessibilityID.id: "desktop.interpreter.footer"
            IcePressable.returnKeys: true
            onClicked: root.performFooter()

            contentItem: Item {}
            background: Rectangle {
                id: footerFace
                radius: 14
                color: footerButton.isStop ? IceColor.surface
                       : footerButton.down ? IceColor.accentPressed : IceColor.accent
                border.width: footerButton.isStop ? 1 : 0
                border.color: IceColor.errorBorder
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 8
                    IceSymbol {
                        visible: root.footer.action === "start"
                        anchors.verticalCenter: parent.verticalCenter
                        name: "play.fill"
                        size: 12
                        color: IceColor.surface
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: footerButton.text
                        textFormat: Text.PlainText
                        font: IceTextStyle.bodyEmphasis
                        color: footerButton.isStop ? IceColor.danger : IceColor.surface
                    }
                }
                IceFocusRing {
                    shown: footerButton.visualFocus
                    shapeRadius: footerFace.radius
                }
            }
        }

        Rectangle {
            visible: root.hasReason
            Layout.fillWidth: true
            implicitHeight: reason.implicitHeight + 16
            radius: 12
            color: IceColor.noticeWarningBackground
            border.width: 1
            border.color: IceColor.noticeWarningBorder
            Accessible.role: Accessible.StaticText
            Accessible.name: root.hasReason ? Texts.tr(root.footer.reasonKey) : ""
            AccessibilityID.id: "desktop.interpreter.reason"
            RowLayout {
                id: reason
                x: 12
                y: 8
                width: parent.width - 24
                spacing: 8
                IceSymbol {
                    name: "exclamationmark.triangle"
                    size: 11
                    color: IceColor.warningText
                }
                Text {
                    Layout.fillWidth: true
                    text: root.hasReason ? Texts.tr(root.footer.reasonKey) : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: IceTextStyle.sized("small", 11)
                    color: IceColor.warningText
                    Accessible.ignored: true
                }
            }
        }
    }
}
