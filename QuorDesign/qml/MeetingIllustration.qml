import QtQuick
import QtQuick.Layouts
import QuorDesign

// A small scene of a two-language conversation: two tilted speech bubbles with a language
// badge, the language's name and a sample sentence, over decorative rings, with a waveform in
// the corner. The caller gives every text; the picture is decoration only.
Item {
    id: root

    property string firstCode
    property string firstLanguage
    property string firstText
    property string secondCode
    property string secondLanguage
    property string secondText

    Accessible.ignored: true
    clip: true

    Canvas {
        objectName: "rings"
        width: 222
        height: 133
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        rotation: -12
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = Qt.rgba(198 / 255, 226 / 255, 234 / 255, 1)
            ctx.lineWidth = 1
            ctx.beginPath()
            ctx.ellipse(0.5, 0.5, 221, 132)
            ctx.stroke()
            ctx.setLineDash([4, 4])
            ctx.lineCap = "butt"
            ctx.lineJoin = "miter"
            ctx.miterLimit = 10
            ctx.beginPath()
            ctx.ellipse(14, 14, 194, 105)
            ctx.stroke()
        }
    }

    component Bubble: Item {
        id: bubble
        property string code
        property string language
        property string sentence
        property bool first: true
        readonly property color textColor: first ? IceColor.ink : IceColor.surface

        implicitWidth: content.implicitWidth + 24
        implicitHeight: content.implicitHeight + 20
        width: implicitWidth
        height: implicitHeight

        Canvas {
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const w = width, h = height
                const bl = bubble.first ? 4 : 15
                const br = bubble.first ? 15 : 4
                ctx.beginPath()
                ctx.moveTo(15, 0.5)
                ctx.lineTo(w - 15, 0.5)
                ctx.arcTo(w - 0.5, 0.5, w - 0.5, 15, 15)
                ctx.lineTo(w - 0.5, h - br)
                ctx.arcTo(w - 0.5, h - 0.5, w - br, h - 0.5, br)
                ctx.lineTo(bl, h - 0.5)
                ctx.arcTo(0.5, h - 0.5, 0.5, h - bl, bl)
                ctx.lineTo(0.5, 15)
                ctx.arcTo(0.5, 0.5, 15, 0.5, 15)
                ctx.closePath()
                ctx.fillStyle = bubble.first ? IceColor.surface : IceColor.accent
                ctx.fill()
                if (bubble.first) {
                    ctx.strokeStyle = Qt.rgba(220 / 255, 235 / 255, 240 / 255, 1)
                    ctx.lineWidth = 1
                    ctx.stroke()
                }
            }
        }

        RowLayout {
            id: content
            x: 12
            y: 10
            spacing: 8
            Rectangle {
                Layout.preferredWidth: 27
                Layout.preferredHeight: 27
                radius: 13.5
                color: bubble.first ? Qt.rgba(226 / 255, 241 / 255, 245 / 255, 1)
                                    : IceColor.withOpacity(IceColor.surface, 0.14)
                Text {
                    anchors.centerIn: parent
                    text: bubble.code
                    textFormat: Text.PlainText
                    font.family: IceTextStyle.body.family
                    font.pixelSize: 10
                    font.bold: true
                    color: bubble.first ? Qt.rgba(32 / 255, 108 / 255, 129 / 255, 1)
                                        : IceColor.surface
                }
            }
            ColumnLayout {
                spacing: 2
                Text {
                    text: bubble.language
                    textFormat: Text.PlainText
                    font.family: IceTextStyle.body.family
                    font.pixelSize: 9
                    color: bubble.textColor
                    opacity: 0.75
                }
                Text {
                    text: bubble.sentence
                    textFormat: Text.PlainText
                    font.family: IceTextStyle.body.family
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: bubble.textColor
                }
            }
        }
    }

    Bubble {
        objectName: "firstBubble"
        x: 26
        y: 15
        rotation: -3
        code: root.firstCode
        language: root.firstLanguage
        sentence: root.firstText
        first: true
    }

    Bubble {
        objectName: "secondBubble"
        x: root.width - width - 22
        y: 67
        rotation: 2
        code: root.secondCode
        language: root.secondLanguage
        sentence: root.secondText
        first: false
    }

    Row {
        objectName: "waveform"
        x: 34
        y: root.height - 17 - height
        height: 21
        spacing: 3
        Repeater {
            model: [8, 17, 23, 17, 8, 23, 8]
            Rectangle {
                required property var modelData
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: modelData
                radius: 1.5
                color: IceColor.wave
            }
        }
    }
}
