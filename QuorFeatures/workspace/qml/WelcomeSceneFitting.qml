import QtQuick
import QuorFeatures.Workspace
import QuorDesign

// The welcome scene at the first level of detail whose height fits the height given, from
// everything down to the illustration alone.
Item {
    id: root

    property bool isNarrow: false

    readonly property string detail: {
        const levels = probe.levels
        for (let i = 0; i < levels.length; ++i) {
            if (probe.heightFor(levels[i]) <= height)
                return levels[i]
        }
        return "artOnly"
    }
    readonly property alias scene: shown

    // Measures the pieces at this width; never shown.
    WelcomeScene {
        id: probe
        visible: false
        width: root.width
        isNarrow: root.isNarrow
        reduceMotion: true
    }

    WelcomeScene {
        id: shown
        anchors.centerIn: parent
        width: root.width
        isNarrow: root.isNarrow
        detail: root.detail
    }
}
