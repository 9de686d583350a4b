import QtQuick
import QtQuick.Controls.Basic
import QuorDesign
import QuorFeatures.App

// The floating subtitle panel: captions on a translucent box, moved by its background, resized by
// its edges, with a context menu for click-through and hiding.
Window {
    id: panel

    required property var controller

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
        Accessible.name: objectName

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

        // Moving by any point of the background; the window manager does the move.
        DragHandler {
            target: null
            acceptedButtons: Qt.LeftButton
            onActiveChanged: if (active) panel.startSystemMove()
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: contextMenu.popup()
        }
    }

    Menu {
        id: contextMenu
        MenuItem {
            objectName: "subtitlePanelClickThrough"
            text: Texts.tr("subtitle.clickThrough")
            checkable: true
            checked: panel.controller.isClickThrough
            onTriggered: panel.controller.toggleClickThrough()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "subtitlePanelHide"
            text: Texts.tr("subtitle.hide")
            onTriggered: panel.controller.hide()
        }
    }

    // Our own edges, so the end of a resize is known and the new height becomes the user's.
    component Edge: MouseArea {
        id: edge
        property bool growLeft: false
        property bool growRight: false
        property bool growTop: false
        property bool growBottom: false
        property rect startFrame
        property point startPoint
        hoverEnabled: true
        cursorShape: (growLeft || growRight) && (growTop || growBottom)
                     ? ((growLeft && growTop) || (growRight && growBottom) ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor)
                     : (growLeft || growRight ? Qt.SizeHorCursor : Qt.SizeVerCursor)
        onPressed: function(mouse) {
            startFrame = Qt.rect(panel.x, panel.y, panel.width, panel.height)
            startPoint = edge.mapToGlobal(mouse.x, mouse.y)
            panel.controller.beginUserResize()
        }
        onPositionChanged: function(mouse) {
            if (!pressed)
                return
            const p = edge.mapToGlobal(mouse.x, mouse.y)
            const dx = p.x - startPoint.x
            const dy = p.y - startPoint.y
            let x = startFrame.x, y = startFrame.y, w = startFrame.width, h = startFrame.height
            if (growRight) w = Math.max(panel.minimumWidth, startFrame.width + dx)
            if (growBottom) h = Math.max(panel.minimumHeight, startFrame.height + dy)
            if (growLeft) {
                w = Math.max(panel.minimumWidth, startFrame.width - dx)
                x = startFrame.x + startFrame.width - w
            }
            if (growTop) {
                h = Math.max(panel.minimumHeight, startFrame.height - dy)
                y = startFrame.y + startFrame.height - h
            }
            panel.controller.resizeTo(x, y, w, h)
        }
        onReleased: panel.controller.endUserResize()
        onCanceled: panel.controller.endUserResize()
    }

    readonly property int grip: 6
    Edge { objectName: "resizeLeft"; growLeft: true; x: 0; y: panel.grip; width: panel.grip; height: panel.height - 2 * panel.grip }
    Edge { objectName: "resizeRight"; growRight: true; x: panel.width - panel.grip; y: panel.grip; width: panel.grip; height: panel.height - 2 * panel.grip }
    Edge { objectName: "resizeTop"; growTop: true; x: panel.grip; y: 0; width: panel.width - 2 * panel.grip; height: panel.grip }
    Edge { objectName: "resizeBottom"; growBottom: true; x: panel.grip; y: panel.height - panel.grip; width: panel.width - 2 * panel.grip; height: panel.grip }
    Edge { objectName: "resizeTopLeft"; growTop: true; growLeft: true; x: 0; y: 0; width: panel.grip; height: panel.grip }
    Edge { objectName: "resizeTopRight"; growTop: true; growRight: true; x: panel.width - panel.grip; y: 0; width: panel.grip; height: panel.grip }
    Edge { objectName: "resizeBottomLeft"; growBottom: true; growLeft: true; x: 0; y: panel.height - panel.grip; width: panel.grip; height: panel.grip }
    Edge { objectName: "resizeBottomRight"; growBottom: true; growRight: true; x: panel.width - panel.grip; y: panel.height - panel.grip; width: panel.grip; height: panel.grip }
}
