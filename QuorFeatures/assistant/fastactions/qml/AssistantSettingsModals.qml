import QtQuick
import QtQuick.Window
import QuorDesign
import QuorFeatures.Assistant

// The assistant settings page's dialogs, drawn over the settings view: the fast-action editor or
// the library sheet while the settings window's dialog request asks for one, nothing (and no hold
// on clicks) otherwise. The editor's save goes to the model and closes the dialog only when the
// model took it. Closing asks the request's owner to clear it; focus then goes back where it was
// before the dialog opened.
//
//   AssistantSettingsModals { kind: request.kind; action: request.action; actions: fastActions
//                             target: "vi"; uiLanguage: "en"; onDismissed: request.clear() }
Item {
    id: root

    // "", "editor" or "library".
    property string kind
    // The edited action, as FastActionsModel.actions gives it; null or empty for a new one.
    property var action: null
    required property FastActionsModel actions
    // The user's own language (a code) and the interface language.
    property string target: "en"
    property string uiLanguage: "en"

    // The dialog should be cleared.
    signal dismissed()

    readonly property var editedAction: kind === "editor" && action && action.id !== undefined ? action : null
    readonly property alias shownDialog: chrome.item

    property Item _returnFocus: null
    property int _returnReason: Qt.OtherFocusReason

    function save(action) {
        if (actions.saveAction(action) === "done")
            root.dismissed()
    }

    onKindChanged: {
        if (kind !== "") {
            if (_returnFocus === null) {
                const previous = Window.activeFocusItem
                _returnFocus = previous
                _returnReason = previous && previous.focusReason !== undefined ? previous.focusReason
                                                                                : Qt.OtherFocusReason
            }
        } else if (_returnFocus !== null) {
            // After the page behind has been enabled again.
            Qt.callLater(root._giveFocusBack)
        }
    }
    function _giveFocusBack() {
        const target = _returnFocus
        _returnFocus = null
        if (kind === "" && target && target.visible && target.enabled)
            target.forceActiveFocus(_returnReason)
    }

    Loader {
        id: chrome
        anchors.fill: parent
        active: root.kind === "editor" || root.kind === "library"
        focus: active
        onLoaded: item.forceActiveFocus()
        sourceComponent: AssistantSettingsDialog {
            content: root.kind === "library" ? libraryContent : editorContent
        }
    }

    Component {
        id: editorContent
        FastActionEditor {
            focus: true
            original: root.editedAction
            displayName: root.editedAction
                         ? FastActionViewRules.rowName(root.editedAction, root.target, root.uiLanguage, Texts.localizer)
                         : ""
            onCancelRequested: root.dismissed()
            onSaveRequested: (action) => root.save(action)
        }
    }

    Component {
        id: libraryContent
        FastActionLibrarySheet {
            focus: true
            actions: root.actions
            onCloseRequested: root.dismissed()
        }
    }
}
