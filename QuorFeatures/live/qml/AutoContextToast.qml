import QtQuick
import QuorDesign
import QuorFeatures.Live

// Announces that a generated context was applied: each new notice of the session shows the
// toast once; the one present when the view appears does not.
Item {
    id: root

    property LiveSessionModel session: null
    property real bottomInset: 0
    readonly property alias toast: toast

    anchors.fill: parent

    Connections {
        target: root.session
        function onAutoContextNoticeChanged() {
            if (root.session.autoContextNoticeId !== "")
                toast.message = Texts.tr("autoContext.applied")
        }
    }

    IceToast {
        id: toast
        anchors.fill: parent
        accessibilityIdentifier: "session.toast.autoContext"
        bottomInset: root.bottomInset
    }
}
