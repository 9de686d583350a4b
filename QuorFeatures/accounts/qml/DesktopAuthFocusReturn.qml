import QtQuick
import QuorFeatures.Accounts

// Gives the keyboard back once an operation of the sign-in model ends: a form's controls are
// disabled while it runs, which takes the keyboard off the one that had it.
QtObject {
    id: root

    required property AuthModel auth
    property Item item: null

    function hold(focused) {
        item = focused
    }

    readonly property Connections _busy: Connections {
        target: root.auth
        function onIsBusyChanged() {
            const back = root.item
            if (root.auth.isBusy || !back)
                return
            root.item = null
            if (back.enabled && back.visible)
                back.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
