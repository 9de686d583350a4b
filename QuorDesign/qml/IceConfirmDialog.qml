import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QuorDesign

// The application's own modal question over the view it fills. Shown while `isPresented`; every
// way of cancelling sets it false, while confirming only emits `confirmed` and leaves closing to
// the presenter. One presentation confirms at most once, however often Return is pressed.
FocusScope {
    id: root

    property bool isPresented: false
    property string title
    property var message: null
    property string cancel
    property string confirm
    property bool confirmIsDestructive: false
    property bool returnConfirms: true
    property bool keyboardSafeCancel: false
    property var cancelIdentifier: null
    property var confirmIdentifier: null
    property var identifier: null

    signal confirmed()

    property bool _confirmedOnce: false
    // What had focus before the dialog showed, and where the keys go back to once it closes.
    property Item _previousFocus: null
    property var _return: null
    readonly property bool hasMessage: message !== null && message !== undefined
    readonly property alias card: card
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton

    function dismiss() {
        isPresented = false
    }

    // The button that has the keyboard as the dialog shows: the one Return activates by default,
    // and Cancel in the keyboard-safe variant.
    function _firstFocus() {
        return keyboardSafeCancel || !returnConfirms ? cancelButton : confirmButton
    }

    function activateConfirm() {
        if (!isPresented || _confirmedOnce)
            return
        _confirmedOnce = true
        confirmed()
    }

    z: 1000
    visible: isPresented || opacity > 0
    opacity: isPresented ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
    }

    // Set from showing until hidden: a dialog presented by a binding from the start hears both its
    // change and its completion, and the second would take its own button for the focus to give back.
    property bool _showing: false

    function _shown() {
        if (_showing)
            return
        _showing = true
        _confirmedOnce = false
        const previous = Window.activeFocusItem
        _previousFocus = previous && !focusTrap.contains(previous) ? previous : null
        _return = IceFocusSuccessor.remember(_previousFocus)
        // The dialog takes the keys while shown, as keyboard focus on a button so that its ring
        // shows from the first frame what Return and Space do.
        _firstFocus().forceActiveFocus(Qt.TabFocusReason)
    }
    // Focus goes back where it was, with the ring it showed, when the dialog closes; when that
    // control has gone or cannot take the keys yet, once the window has settled, to it or to the
    // control that follows it, else to the one named around the dialog.
    function _hidden() {
        _showing = false
        if (root.activeFocus && _return && !_return.giveBack()) {
            root.focus = false
            _return.handOn()
        }
        _previousFocus = null
        _return = null
    }
    onIsPresentedChanged: isPresented ? _shown() : _hidden()
    Component.onCompleted: if (isPresented) _shown()

    // Tab and Shift+Tab stay among the dialog's buttons while it shows.
    IceFocusTrap {
        id: focusTrap
        scope: root
        active: root.isPresented && root.visible
        area: card
    }

    Keys.onPressed: (event) => {
        if (!root.isPresented)
            return
        // Nothing typed while the dialog shows reaches the views behind it.
        event.accepted = true
        // A focused button takes Return itself; this is the default for when none is.
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (root.returnConfirms)
                root.activateConfirm()
            else
                root.dismiss()
        } else if (event.key === Qt.Key_Escape) {
            if (root.returnConfirms || root.keyboardSafeCancel)
                root.dismiss()
        }
    }
    Keys.onReleased: (event) => event.accepted = root.isPresented

    Rectangle {
        objectName: "dialogBackdrop"
        anchors.fill: parent
        color: IceColor.scrim
        Accessible.ignored: true

        MouseArea {
            anchors.fill: parent
            enabled: root.isPresented
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onClicked: root.dismiss()
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Item {
        id: card
        anchors.centerIn: parent
        width: Math.max(0, Math.min(320, root.width - 40))
        height: column.implicitHeight + 50
        Accessible.role: Accessible.Dialog
        Accessible.name: root.title
        // Heard with the title as the keys land on a button.
        Accessible.description: root.hasMessage ? root.message : ""
        AccessibilityID.id: root.identifier ?? ""

        IceShadowBox {
            anchors.fill: parent
            shadow: IceShadow.dialog
            cornerRadius: IceRadius.dialog
        }

        Rectangle {
            objectName: "dialogFill"
            anchors.fill: parent
            radius: IceRadius.dialog
            color: IceColor.surface
            border.color: IceColor.line
            border.width: 1
        }

        // Clicks on the card stay on the card.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        ColumnLayout {
            id: column
            x: 25
            y: 25
            width: card.width - 50
            spacing: IceSpacing.m

            Text {
                objectName: "dialogTitle"
                // Leading even for right-to-left content, as the rest of the layout is.
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                font: IceTextStyle.dialogTitle
                color: IceColor.ink
                wrapMode: Text.Wrap
                // The dialog's name.
                Accessible.ignored: true
            }

            Text {
                objectName: "dialogMessage"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                visible: root.hasMessage
                text: root.hasMessage ? root.message : ""
                textFormat: Text.PlainText
                font: IceTextStyle.body
                color: IceColor.muted
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                objectName: "dialogButtons"
                Layout.fillWidth: true
                Layout.topMargin: IceSpacing.s
                spacing: 10

                IceSecondaryButton {
                    id: cancelButton
                    Layout.preferredWidth: 1
                    text: root.cancel
                    focusPolicy: Qt.TabFocus
                    AccessibilityID.id: root.cancelIdentifier ?? "dialog.cancel"
                    onClicked: root.dismiss()
                }

                IceDialogConfirmButton {
                    id: confirmButton
                    Layout.preferredWidth: 1
                    text: root.confirm
                    isDestructive: root.confirmIsDestructive
                    focusPolicy: Qt.TabFocus
                    AccessibilityID.id: root.confirmIdentifier ?? "dialog.confirm"
                    onClicked: root.activateConfirm()
                }
            }
        }
    }
}
