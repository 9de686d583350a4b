import QtQuick
import QuorDesign
import QuorFeatures.Assistant

// One assistant notice: a rounded card in the tone's colours with a title and an optional detail
// line, read by assistive technology as one element. Its text is announced when the card shows
// and again whenever the text changes; a card that stays up with the same text is announced once.
Rectangle {
    id: root

    // "error", "warning" or "info"
    property string tone: "info"
    // Shown verbatim.
    property string title
    // Shown verbatim; empty for a one-line notice.
    property string detail
    property string identifier

    readonly property bool hasDetail: detail.length > 0
    readonly property string accessibilityText: hasDetail ? title + " " + detail : title
    readonly property color textColor: tone === "error" ? IceColor.danger
                                     : tone === "warning" ? IceColor.warningText : IceColor.ink

    // The text last announced while the card was shown; null while it is hidden.
    property var _announced: null

    function _announceIfNew() {
        if (!visible) {
            _announced = null
            return
        }
        if (_announced === accessibilityText)
            return
        _announced = accessibilityText
        Announcer.announce(root, accessibilityText)
    }

    onVisibleChanged: _announceIfNew()
    onAccessibilityTextChanged: _announceIfNew()
    Component.onCompleted: _announceIfNew()

    implicitWidth: lines.implicitWidth + 28
    implicitHeight: lines.implicitHeight + 22
    radius: 13
    color: tone === "error" ? IceColor.surface
         : tone === "warning" ? IceColor.noticeWarningBackground : IceColor.accentTint
    border.width: 1
    border.color: tone === "error" ? IceColor.errorBorder
                : tone === "warning" ? IceColor.noticeWarningBorder : IceColor.line

    Accessible.role: Accessible.AlertMessage
    Accessible.name: accessibilityText
    AccessibilityID.id: identifier

    Column {
        id: lines
        x: 14
        y: 11
        width: Math.max(0, root.width - 28)
        spacing: 3

        Text {
            objectName: "noticeTitle"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: root.title
            textFormat: Text.PlainText
            font: IceTextStyle.meta
            color: root.textColor
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }

        Text {
            objectName: "noticeDetail"
            visible: root.hasDetail
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: root.detail
            textFormat: Text.PlainText
            font: IceTextStyle.small
            color: root.textColor
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
}
