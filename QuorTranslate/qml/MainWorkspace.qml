import QuorFeatures.Workspace

// The main window's workspace, named by this file so that the window loads its types only when
// the workspace is first needed.
WorkspaceView {}
