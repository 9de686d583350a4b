import QtQuick
import QtQuick.Layouts
import QuorDesign

// A small picture of a phone screen in one of the meeting layouts ("conversation" or
// "classic"): capsules for text, a dot for the microphone, thin bars for dividers. Drawn at 84
// points wide in units of s and scaled with the width it is given; decoration only.
Item {
    id: root

    property string kind: "conversation"

    readonly property real cardWidth: Math.min(84, width > 0 ? width : 84,
                                               (height > 0 ? height : 150) * 0.56)
    readonly property real s: cardWidth / 84

    implicitWidth: 84
    implicitHeight: 150
    Accessible.ignored: true

    component Capsule: Rectangle {
        property real w
        property real h
        implicitWidth: w * root.s
        implicitHeight: h * root.s
        Layout.preferredWidth: w * root.s
        Layout.preferredHeight: h * root.s
        radius: height / 2
    }

    component ThreeLines: ColumnLayout {
        property color ink
        spacing: 5 * root.s
        Capsule { w: 42; h: 3; color: IceColor.metaDot }
        Capsule { w: 63; h: 6; color: parent.ink }
        Capsule { w: 49; h: 6; color: parent.ink }
    }

    component MicBar: Rectangle {
        property bool topLine: false
        property bool bottomLine: false
        Layout.fillWidth: true
        Layout.preferredHeight: 18 * root.s
        color: IceColor.surfaceSoft
        Rectangle {
            anchors.centerIn: parent
            width: 10 * root.s
            height: width
            radius: width / 2
            color: IceColor.accent
        }
        Rectangle {
            visible: parent.topLine
            anchors.top: parent.top
            width: parent.width
            height: root.s
            color: IceColor.line
        }
        Rectangle {
            visible: parent.bottomLine
            anchors.bottom: parent.bottom
            width: parent.width
            height: root.s
            color: IceColor.line
        }
    }

    component Caption: Item {
        property real first
        property real second
        property bool divider: true
        Layout.fillWidth: true
        implicitHeight: lines.implicitHeight + 12 * root.s
        ColumnLayout {
            id: lines
            x: 7 * root.s
            y: 6 * root.s
            spacing: 3 * root.s
            Capsule { w: parent.parent.first * 70; h: 3; color: IceColor.metaDot }
            Capsule { w: parent.parent.second * 70; h: 5; color: IceColor.muted }
        }
        Rectangle {
            visible: parent.divider
            anchors.bottom: parent.bottom
            width: parent.width
            height: root.s
            color: IceColor.lineSoft
        }
    }

    Rectangle {
        id: card
        objectName: "card"
        anchors.centerIn: parent
        width: root.cardWidth
        height: root.cardWidth / 0.56
        radius: 14
        color: IceColor.surface
        clip: true

        ColumnLayout {
            objectName: "conversation"
            visible: root.kind === "conversation"
            anchors.fill: parent
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: IceColor.panelTop
                rotation: 180
                ThreeLines {
                    x: 7 * root.s
                    y: 8 * root.s
                    ink: IceColor.panelTopText
                }
            }
            MicBar { topLine: true; bottomLine: true }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ThreeLines {
                    x: 7 * root.s
                    y: parent.height - implicitHeight - 8 * root.s
                    ink: IceColor.ink
                }
            }
        }

        ColumnLayout {
            objectName: "classic"
            visible: root.kind === "classic"
            anchors.fill: parent
            spacing: 0
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 18 * root.s
                color: IceColor.surfaceSoft
                Row {
                    anchors.centerIn: parent
                    spacing: 5 * root.s
                    Capsule { w: 16; h: 4; color: IceColor.ink; anchors.verticalCenter: parent.verticalCenter }
                    Canvas {
                        width: 8 * root.s
                        height: 5 * root.s
                        anchors.verticalCenter: parent.verticalCenter
                        onWidthChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            const w = width, h = height, c = 1.6 * root.s
                            ctx.strokeStyle = IceColor.muted
                            ctx.lineWidth = root.s
                            ctx.lineCap = "round"
                            ctx.lineJoin = "round"
                            ctx.beginPath()
                            ctx.moveTo(0, h / 4); ctx.lineTo(w, h / 4)
                            ctx.moveTo(w - c, h / 4 - c); ctx.lineTo(w, h / 4); ctx.lineTo(w - c, h / 4 + c)
                            ctx.moveTo(w, 3 * h / 4); ctx.lineTo(0, 3 * h / 4)
                            ctx.moveTo(c, 3 * h / 4 - c); ctx.lineTo(0, 3 * h / 4); ctx.lineTo(c, 3 * h / 4 + c)
                            ctx.stroke()
                        }
                    }
                    Capsule { w: 16; h: 4; color: IceColor.ink; anchors.verticalCenter: parent.verticalCenter }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: root.s
                    color: IceColor.line
                }
            }
            Item { Layout.fillHeight: true }
            Caption { first: 0.7; second: 0.85 }
            Caption { first: 0.6; second: 0.9 }
            Item {
                Layout.fillWidth: true
                implicitHeight: live.implicitHeight + 12 * root.s
                ColumnLayout {
                    id: live
                    x: 7 * root.s
                    y: 6 * root.s
                    spacing: 3 * root.s
                    Capsule { w: 52.5; h: 3; color: IceColor.metaDot }
                    Capsule { w: 64.4; h: 7; color: IceColor.ink }
                    Capsule { w: 42; h: 7; color: IceColor.ink }
                }
            }
            MicBar { topLine: true }
        }
    }

    Rectangle {
        objectName: "border"
        anchors.fill: card
        radius: 14
        color: "transparent"
        border.width: 2
        border.color: IceColor.micBorder
    }
}
