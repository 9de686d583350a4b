import QtQuick
import QtQuick.Shapes
import QuorDesign
import QuorFeatures.Workspace

// The welcome illustration: two greetings in two languages beside a hub with a sound wave,
// over three orbits and three dots. Decorative: hidden from accessibility as a whole.
Item {
    id: root

    property bool floatsEnglish: false
    property bool floatsVietnamese: false
    // How far each bubble is raised now, 0 to 5; the scene moves them.
    property real englishLift: 0
    property real vietnameseLift: 0

    implicitWidth: 390
    implicitHeight: 174
    width: 390
    height: 174
    Accessible.ignored: true

    component Orbit: Shape {
        id: orbit
        property real w
        property real h
        property color stroke
        anchors.centerIn: parent
        width: w
        height: h
        ShapePath {
            strokeColor: orbit.stroke
            strokeWidth: 1
            fillColor: "transparent"
            PathAngleArc {
                centerX: orbit.w / 2
                centerY: orbit.h / 2
                radiusX: orbit.w / 2 - 0.5
                radiusY: orbit.h / 2 - 0.5
                startAngle: 0
                sweepAngle: 360
            }
        }
    }

    component Dot: Rectangle {
        property real diameter
        width: diameter
        height: diameter
        radius: diameter / 2
    }

    Orbit { w: 255; h: 118; stroke: IceColor.line; rotation: -17 }
    Orbit { w: 180; h: 180; stroke: IceColor.lineSoft }
    Orbit { w: 340; h: 145; stroke: IceColor.lineSoft; rotation: 15 }

    // The hub: a rounded square with a soft diagonal gradient and the sound-wave symbol.
    Item {
        id: hub
        anchors.centerIn: parent
        width: 85
        height: 85
        rotation: -7
        IceShadowBox {
            anchors.fill: parent
            shadow: IceShadow.card
            cornerRadius: 30
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: IceColor.line
                strokeWidth: 1
                fillGradient: LinearGradient {
                    x1: 0; y1: 0; x2: 85; y2: 85
                    GradientStop { position: 0; color: IceColor.surface }
                    GradientStop { position: 1; color: IceColor.accentTint }
                }
                startX: 30; startY: 0.5
                PathLine { x: 55; y: 0.5 }
                PathArc { x: 84.5; y: 30; radiusX: 29.5; radiusY: 29.5 }
                PathLine { x: 84.5; y: 55 }
                PathArc { x: 55; y: 84.5; radiusX: 29.5; radiusY: 29.5 }
                PathLine { x: 30; y: 84.5 }
                PathArc { x: 0.5; y: 55; radiusX: 29.5; radiusY: 29.5 }
                PathLine { x: 0.5; y: 30 }
                PathArc { x: 30; y: 0.5; radiusX: 29.5; radiusY: 29.5 }
            }
        }
        IceSymbol {
            anchors.centerIn: parent
            name: "waveform"
            size: 38
            color: IceColor.accent
        }
    }

    LanguageBubble {
        objectName: "englishBubble"
        x: 12
        y: 32 - root.englishLift
        rotation: -7
        language: "EN"
        text: "Hello."
        style: "english"
    }
    LanguageBubble {
        objectName: "vietnameseBubble"
        x: root.width - width
        y: root.height - 22 - height - root.vietnameseLift
        rotation: 5
        language: "VI"
        text: "Xin chào."
        style: "vietnamese"
    }

    Dot { diameter: 7; color: IceColor.metaDot; x: root.width - 94 - width; y: 30 }
    Dot { diameter: 5; color: IceColor.metaDot; x: 96; y: root.height - 33 - height }
    Dot { diameter: 4; color: IceColor.line; x: root.width - 37 - width; y: 93 }
}
