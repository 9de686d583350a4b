import QtQuick
import QtQuick.Controls.Basic as Basic
import QuorDesign
import QuorFeatures.App

// The floating subtitle panel: captions on a translucent box, moved by its background, resized by
// its edges, with a context menu for click-through and hiding.
Window {
    id: panel

    required property var controller
    readonly property alias contextMenu: contextMenu

    // The panel may be built before the main window; kept when the panel goes.
    Binding {
        target: Texts
        property: "localizer"
        value: panel.controller.localizer
        when: panel.controller.localizer !== null
        restoreMode: Binding.RestoreNone
    }

    title: "QuorTranslate subtitles"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
           | Qt.WindowDoesNotAcceptFocus | Qt.NoDropShadowWindowHint
    color: "transparent"
    minimumWidth: 320
    minimumHeight: 96

    Item {
        id: content
        objectName: AccessibilityIDs.mac.subtitlePanel
        anchors.fill: parent
        clip: true
        Accessible.role: Accessible.Grouping
        Accessible.name: Texts.tr("subtitle.panel")

        SubtitleView {
            id: captions
            anchors.fill: parent
            lines: panel.controller.lines
            notice: panel.controller.notice === undefined ? null : panel.controller.notice
            style: ({ fontSize: panel.controller.fontSize, showOriginal: panel.controller.showOriginal,
                      backgroundOpacity: panel.controller.backgroundOpacity })
            fillsFrame: true
            compact: false
            pointSize: panel.controller.pointSize
            alignment: "leading"
            contentHeightAction: function(height) { panel.controller.contentHeightChanged(height) }
        }

        // Moving by any point of the background, and the menu on a right click. The panel follows
        // the pointer itself while the button is held and stops on its release: a window manager
        // that takes a system move over may keep the release to itself. Where windows cannot
        // place themselves (Wayland), the compositor moves it.
        MouseArea {
            objectName: "moveArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressed: function(mouse) {
                if (mouse.button === Qt.RightButton) {
                    contextMenu.popup()
                } else if (Qt.platform.pluginName === "wayland") {
                    panel.startSystemMove()
                } else {
                    panel.controller.beginUserMove()
                }
            }
            onPositionChanged: if (pressedButtons & Qt.LeftButton) panel.controller.followPointer()
            onReleased: panel.controller.endUserDrag()
            onCanceled: panel.controller.endUserDrag()
        }
    }

    // The menu takes the keyboard and the pointer while open (the panel never takes the focus), so
    // that Escape or a press anywhere outside it closes it.
    Connections {
        target: panel.controller
        function onMenuCloseRequested() { contextMenu.close() }
    }

    Basic.Menu {
        id: contextMenu
        objectName: "subtitlePanelMenu"
        padding: 6
        font: IceTextStyle.small
        closePolicy: Basic.Popup.CloseOnEscape | Basic.Popup.CloseOnPressOutside
        onOpened: panel.controller.menuOpened()
        onClosed: panel.controller.menuClosed()

        background: Item {
            implicitWidth: 232
            implicitHeight: 44
            IceShadowBox {
                anchors.fill: parent
                shadow: IceShadow.menu
                cornerRadius: IceRadius.menuCard
            }
            Rectangle {
                anchors.fill: parent
                radius: IceRadius.menuCard
                color: IceColor.surface
                border.color: IceColor.line
                border.width: 1
            }
        }

        PanelEntry {
            objectName: "subtitlePanelClickThrough"
            text: Texts.tr("subtitle.clickThrough")
            checkable: true
            checked: panel.controller.isClickThrough
            onTriggered: panel.controller.toggleClickThrough()
        }
        Basic.MenuSeparator {
            topPadding: 4
            bottomPadding: 4
            leftPadding: 8
            rightPadding: 8
            contentItem: Rectangle {
                implicitWidth: 200
                implicitHeight: 1
                color: IceColor.line
            }
        }
        PanelEntry {
            objectName: "subtitlePanelHide"
            text: Texts.tr("subtitle.hide")
            onTriggered: panel.controller.hide()
        }
    }

    // An entry as the window's own menu draws them, with a check mark at its trailing end.
    component PanelEntry: Basic.MenuItem {
        id: entry
        leftPadding: 14
        rightPadding: 14
        font: IceTextStyle.small
        indicator: null
        arrow: null
        contentItem: Item {
            implicitWidth: label.implicitWidth + (mark.visible ? IceSpacing.xl + mark.width : 0)
            implicitHeight: label.implicitHeight
            Text {
                id: label
                anchors.left: parent.left
                anchors.right: mark.visible ? mark.left : parent.right
                anchors.rightMargin: mark.visible ? IceSpacing.xl : 0
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                textFormat: Text.PlainText
                font: entry.font
                color: IceColor.ink
                elide: Text.ElideRight
            }
            IceSymbol {
                id: mark
                objectName: "checkmark"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.checkable && entry.checked
                name: "checkmark"
                size: 14
                color: IceColor.accent
            }
        }
        background: Rectangle {
            implicitWidth: 220
            implicitHeight: 32
            radius: IceRadius.toolButton
            color: entry.highlighted ? IceColor.accentTint : "transparent"
        }
    }

    // Our own edges, so the end of a resize is known and the new height becomes the user's.
    component Edge: MouseArea {
        id: edge
        property int edges: 0
        readonly property bool horizontal: (edges & (Qt.LeftEdge | Qt.RightEdge)) !== 0
        readonly property bool vertical: (edges & (Qt.TopEdge | Qt.BottomEdge)) !== 0
        hoverEnabled: true
        cursorShape: horizontal && vertical
                     ? (edges === (Qt.LeftEdge | Qt.TopEdge) || edges === (Qt.RightEdge | Qt.BottomEdge)
                        ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor)
                     : (horizontal ? Qt.SizeHorCursor : Qt.SizeVerCursor)
        onPressed: panel.controller.beginEdgeResize(edges)
        onPositionChanged: if (pressed) panel.controller.followPointer()
        onReleased: panel.controller.endUserDrag()
        onCanceled: panel.controller.endUserDrag()
    }

    readonly property int grip: 6
    Edge { objectName: "resizeLeft"; edges: Qt.LeftEdge; x: 0; y: panel.grip; width: panel.grip; height: panel.height - 2 * panel.grip }
    Edge { objectName: "resizeRight"; edges: Qt.RightEdge; x: panel.width - panel.grip; y: panel.grip; width: panel.grip; height: panel.height - 2 * panel.grip }
    Edge { objectName: "resizeTop"; edges: Qt.TopEdge; x: panel.grip; y: 0; width: panel.width - 2 * panel.grip; height: panel.grip }
    Edge { objectName: "resizeBottom"; edges: Qt.BottomEdge; x: panel.grip; y: panel.height - panel.grip; width: panel.width - 2 * panel.grip; height: panel.grip }
    Edge { objectName: "resizeTopLeft"; edges: Qt.TopEdge | Qt.LeftEdge; x: 0; y: 0; width: panel.grip; height: panel.grip }
    Edge { objectName: "resizeTopRight"; edges: Qt.TopEdge | Qt.RightEdge; x: panel.width - panel.grip; y: 0; width: panel.grip; height: panel.grip }
    Edge { objectName: "resizeBottomLeft"; edges: Qt.BottomEdge | Qt.LeftEdge; x: 0; y: panel.height - panel.grip; width: panel.grip; height: panel.grip }
    Edge { objectName: "resizeBottomRight"; edges: Qt.BottomEdge | Qt.RightEdge; x: panel.width - panel.grip; y: panel.height - panel.grip; width: panel.grip; height: panel.grip }
}
