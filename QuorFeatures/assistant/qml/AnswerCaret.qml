import QtQuick
import QuorDesign

// The caret after an answer that is still streaming. It blinks on the half seconds of the wall
// clock: shown while the whole half seconds since 1970 are even, hidden while they are odd, and
// checked on a tick every 0.5 s from the moment it is laid out, so it alternates at every tick
// without any animation. Steady when motion is reduced. Decorative.
Rectangle {
    id: caret

    property bool reduceMotion: false
    // The first tick's time (milliseconds since 1970); later ticks fall every 500 ms after it.
    property real startedAt: Date.now()
    // Ticks since the first one.
    property int ticks: 0
    readonly property bool blinking: visible && !reduceMotion

    function isShownAt(milliseconds) {
        return Math.floor(2 * milliseconds / 1000) % 2 === 0
    }

    objectName: "answerCaret"
    implicitWidth: 8
    implicitHeight: 14
    width: implicitWidth
    height: implicitHeight
    radius: 3
    color: IceColor.accent
    // Ticks are taken at their due times, not when the timer fires, so a late timer never skips
    // a phase.
    opacity: reduceMotion || isShownAt(startedAt + ticks * 500) ? 1 : 0
    Accessible.ignored: true

    // A caret shown again starts its own timeline.
    onBlinkingChanged: {
        if (blinking) {
            startedAt = Date.now()
            ticks = 0
        }
    }

    Timer {
        objectName: "caretTimeline"
        interval: 500
        repeat: true
        running: caret.blinking
        onTriggered: ++caret.ticks
    }
}
