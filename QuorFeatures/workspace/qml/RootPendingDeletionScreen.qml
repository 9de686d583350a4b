import QtQuick
import QuorFeatures.Accounts

// The root view's pending-deletion screen, named by its file so that its types load after the
// first frame.
PendingDeletionView {
    required property RootView view

    auth: view.auth
    account: view.account
}
