import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QuorDesign

// The frame of one settings page: breadcrumb, title, optional description and the page's
// content in a column of at most 720 px, centred, scrolling. The page keeps the control that
// has the keyboard focus in view.
ScrollView {
    id: root

    // The page's raw value: "general", "audio", "subtitles", "account" or "assistant".
    required property string page
    // Localisation keys.
    required property string title
    property string description: ""
    default property alias content: column.data

    readonly property alias column: column

    contentWidth: availableWidth
    contentHeight: frame.implicitHeight
    ScrollBar.vertical.policy: ScrollBar.AsNeeded
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    function ensureVisible(item) {
        const flickable = root.contentItem
        if (!item || !flickable)
            return
        const top = item.mapToItem(frame, 0, 0).y - 12
        const bottom = top + item.height + 24
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(Math.max(0, frame.implicitHeight - flickable.height),
                                          bottom - flickable.height)
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.activeFocusItem
            let p = item
            while (p && p !== frame)
                p = p.parent
            if (p === frame)
                root.ensureVisible(item)
        }
    }

    Item {
        id: frame
        width: root.availableWidth
        implicitHeight: column.implicitHeight + 68

        ColumnLayout {
            id: column
            readonly property real columnWidth: Math.max(0, Math.min(720, frame.width - 80))
            x: Math.max(40, Math.round((frame.width - columnWidth) / 2))
            y: 34
            width: columnWidth
            spacing: 0

            Text {
                objectName: "breadcrumb"
                Layout.fillWidth: true
                Layout.bottomMargin: 12
                text: Texts.tr("desktop.settings.breadcrumb." + root.page)
                textFormat: Text.PlainText
                font: IceTextStyle.meta
                color: IceColor.secondaryOnWhite
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                AccessibilityID.id: "desktop.settings.breadcrumb"
            }
            Text {
                objectName: "pageTitle"
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                text: Texts.tr(root.title)
                textFormat: Text.PlainText
                font: IceTextStyle.settingsTitle
                color: IceColor.ink
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "pageDescription"
                Layout.fillWidth: true
                Layout.bottomMargin: 28
                visible: root.description.length > 0
                text: root.description.length > 0 ? Texts.tr(root.description) : ""
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.muted
                wrapMode: Text.Wrap
            }
        }
    }
}
