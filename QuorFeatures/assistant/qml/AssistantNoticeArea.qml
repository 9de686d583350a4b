import QtQuick
import QuorFeatures.App
import QuorFeatures.Assistant

// The assistant's notice slot: the notice the panel decided on, inset from the panel's sides,
// or nothing at all (no room either). A notice that comes back after it went is a new card and
// is announced again.
Item {
    id: root

    // null, or { tone, title, detail } with finished texts (detail empty for none).
    property var notice: null

    readonly property bool shown: notice !== null && notice !== undefined

    visible: shown
    implicitWidth: shown ? card.implicitWidth + 40 : 0
    implicitHeight: shown ? card.implicitHeight + 18 : 0

    Loader {
        id: card
        active: root.shown
        x: 20
        width: Math.max(0, root.width - 40)
        sourceComponent: AssistantNoticeView {
            tone: root.notice.tone
            title: root.notice.title
            detail: root.notice.detail ?? ""
            identifier: AccessibilityIDs.desktop.assistantNotice
        }
    }
}
