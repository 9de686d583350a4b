import QtQuick
import QuorFeatures.Workspace
import QuorFeatures.Assistant

// The assistant page with its dialog layer over it, wired as the settings window wires them.
Item {
    id: root

    required property FastActionsModel model
    property alias page: page
    property alias modals: modals
    property alias dialog: dialog
    property alias confirmation: confirmation

    width: 1100
    height: 760

    AssistantDialogBinding { id: dialog }
    AssistantConfirmationBinding { id: confirmation }

    AssistantSettingsPage {
        id: page
        anchors.fill: parent
        actions: root.model
        navigation: testNavigation
        target: "vi"
        uiLanguage: "en"
        dialog: dialog
        confirmation: confirmation
    }

    AssistantSettingsModals {
        id: modals
        anchors.fill: parent
        kind: dialog.kind
        action: dialog.action
        actions: root.model
        target: "vi"
        uiLanguage: "en"
        onDismissed: dialog.clear()
    }
}
