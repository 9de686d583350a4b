import QtQuick
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Workspace

// The subtitle page: the floating panel's style, size, opacity and click-through.
SettingsPageScaffold {
    id: root

    required property SettingsStore settings
    required property DesktopSettingsStore desktop
    // None when the application has no panel.
    required property SubtitlePresenter presenter
    required property DesktopActions actions

    page: "subtitles"
    title: "desktop.subtitles.title"
}
