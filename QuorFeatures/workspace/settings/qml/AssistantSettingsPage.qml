import QtQuick
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Workspace

// The assistant page: the user's fast actions and the way to the context drawer.
SettingsPageScaffold {
    id: root

    required property FastActionsModel actions
    required property DesktopNavigation navigation
    // The user's own language code, and the interface language's identifier.
    required property string target
    required property string uiLanguage
    // The settings window's requests, written by this page.
    required property AssistantDialogBinding dialog
    required property AssistantConfirmationBinding confirmation

    page: "assistant"
    title: "desktop.ai.title"
}
