import QtQuick
import QuorDesign

// One subtitle video frame: the subtitle view at its reference size, drawn `scaleFactor` times
// larger, on the opaque dark scene colour. The frame renderer sets every property.
Rectangle {
    id: root

    property real referenceWidth: 300
    property real referenceHeight: 44
    property real scaleFactor: 4
    property var lines: []
    property var subtitleStyle: ({ fontSize: "small", showOriginal: false, backgroundOpacity: 0.7 })
    property var notice: null

    width: referenceWidth * scaleFactor
    height: referenceHeight * scaleFactor
    color: IceColor.sceneDark

    Item {
        width: root.referenceWidth
        height: root.referenceHeight
        scale: root.scaleFactor
        transformOrigin: Item.TopLeft

        SubtitleView {
            objectName: "frameSubtitles"
            anchors.fill: parent
            lines: root.lines
            style: root.subtitleStyle
            notice: root.notice === undefined ? null : root.notice
            fillsFrame: true
            compact: true
            pointSize: null
            lineLimit: 2
            alignment: "center"
        }
    }
}
