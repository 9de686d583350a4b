import QuorFeatures.Workspace

// The main window's settings pages, named by this file so that the window loads their types only
// when they are first needed.
DesktopSettingsView {}
