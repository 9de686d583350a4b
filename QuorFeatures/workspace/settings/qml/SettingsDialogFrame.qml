import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Workspace

// A dialog of the settings window: a centred card over the scrim, modal while shown. The
// backdrop takes clicks and does nothing with them; Tab stays inside the card; focus goes back
// where it was when the dialog closes. Closing is the owner's: `dismissRequested` asks for it.
FocusScope {
    id: root

    property bool isPresented: false
    // The widest the card may be; it narrows to keep 20 px to the window's edges.
    property real maximumCardWidth: 440
    property bool fixedWidth: false
    property bool escapeCloses: false
    property string identifier: ""
    property string accessibleName: ""
    // Takes the focus when the dialog shows; none leaves it on the dialog itself.
    property Item initialFocus: null
    default property alias content: column.data
    readonly property alias card: card

    signal dismissRequested()

    property Item _previousFocus: null
    // Where the keys go back to; the page behind stays disabled until the dialog has closed, so
    // they go once it can take them, as they were.
    property var _return: null

    z: 1000
    visible: isPresented || opacity > 0
    opacity: isPresented ? 1 : 0
    Behavior on opacity {
        enabled: !WorkspaceViewRules.reduceMotion
        NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
    }

    function _shown() {
        const previous = Window.activeFocusItem
        _previousFocus = previous && !focusTrap.contains(previous) ? previous : null
        _return = IceFocusSuccessor.remember(_previousFocus)
        if (initialFocus)
            initialFocus.forceActiveFocus(Qt.TabFocusReason)
        else
            root.forceActiveFocus(Qt.OtherFocusReason)
    }
    function _hidden() {
        if (root.activeFocus && _return && !_return.giveBack()) {
            root.focus = false
            _return.handOn()
        }
        _previousFocus = null
        _return = null
    }
    onIsPresentedChanged: isPresented ? _shown() : _hidden()
    Component.onCompleted: if (isPresented) _shown()

    IceFocusTrap {
        id: focusTrap
        scope: root
        active: root.isPresented && root.visible
        area: card
    }

    Keys.onPressed: (event) => {
        if (!root.isPresented)
            return
        // Nothing typed while the dialog shows reaches the page behind it.
        event.accepted = true
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            root.dismissRequested()
        else if (event.key === Qt.Key_Escape && root.escapeCloses)
            root.dismissRequested()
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
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Item {
        id: card
        objectName: "dialogCard"
        anchors.centerIn: parent
        width: root.fixedWidth ? root.maximumCardWidth
                               : Math.max(0, Math.min(root.maximumCardWidth, root.width - 40))
        height: Math.min(column.implicitHeight + 56, Math.max(0, root.height - 40))
        Accessible.role: Accessible.Dialog
        Accessible.name: root.accessibleName
        AccessibilityID.id: root.identifier

        IceShadowBox {
            anchors.fill: parent
            shadow: IceShadow.dialog
            cornerRadius: 24
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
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
            x: 28
            y: 28
            width: card.width - 56
            height: card.height - 56
            spacing: 16
        }
    }
}
