import QtQuick
import QuorFeatures.App

// The root view's blocked screen, named by its file so that its types load after the first frame.
BlockedView {
    required property RootView view

    kind: view.app.blockKind
    payload: view.app.blockPayload
}
