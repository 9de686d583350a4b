import QtQuick
import QuorDesign
import QuorFeatures.Workspace

// What an idle workspace with nothing transcribed shows: the illustration, a kicker, a two-line
// headline, a paragraph and three features, at one of five levels of detail so it fits any
// window height. The bubbles float slowly unless the user asked for reduced motion, a whole point at
// a time so that the window is not redrawn every frame.
Item {
    id: root

    property bool isNarrow: false
    // "full", "withoutFeatures", "headline", "artAndKicker" or "artOnly"
    property string detail: "full"
    property bool reduceMotion: WorkspaceViewRules.reduceMotion

    property bool floatsEnglish: false
    property bool floatsVietnamese: false
    readonly property alias art: art

    readonly property var levels: ["full", "withoutFeatures", "headline", "artAndKicker", "artOnly"]
    readonly property int rank: Math.max(0, levels.indexOf(detail))
    readonly property bool showsKicker: rank <= 3
    readonly property bool showsHeadline: rank <= 2
    readonly property bool showsBody: rank <= 1
    readonly property bool showsFeatures: rank === 0

    // The height the scene takes at a level, from its pieces at the current width.
    function heightFor(level) {
        const r = Math.max(0, levels.indexOf(level))
        let h = art.height + (r <= 3 ? 15 : 0)
        if (r <= 3) h += kicker.implicitHeight + (r <= 2 ? 13 : 0)
        if (r <= 2) h += line1.implicitHeight + line2.implicitHeight + (r <= 1 ? 17 : 0)
        if (r <= 1) h += body.implicitHeight + (r === 0 ? 20 : 0)
        if (r === 0) h += Math.max(14, featureProbe.implicitHeight)
        return h
    }

    function startFloating() {
        if (reduceMotion)
            return
        floatsEnglish = true
        floatsVietnamese = true
    }

    implicitWidth: Math.max(art.width, features.implicitWidth)
    implicitHeight: heightFor(detail)
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.tr("desktop.conversation.label")
    AccessibilityID.id: "desktop.welcome"
    Component.onCompleted: startFloating()

    // Decorative: the bubbles rest while the window is hidden, minimised or in the background.
    readonly property bool motionAllowed: !reduceMotion && visible && Window.active
                                          && Window.visibility !== Window.Minimized
                                          && Window.visibility !== Window.Hidden
    WelcomeFloat {
        id: englishFloat
        running: root.floatsEnglish && root.motionAllowed
    }
    WelcomeFloat {
        id: vietnameseFloat
        delay: 3500
        running: root.floatsVietnamese && root.motionAllowed
    }
    onReduceMotionChanged: startFloating()

    // The feature row's text height, measured apart from the row.
    Text {
        id: featureProbe
        visible: false
        text: "Ag"
        font: IceTextStyle.welcomeFeature
    }

    Column {
        id: stack
        width: root.width
        spacing: 0

        ConnectionArt {
            id: art
            anchors.horizontalCenter: parent.horizontalCenter
            floatsEnglish: root.floatsEnglish
            floatsVietnamese: root.floatsVietnamese
            // Reduced motion puts the bubbles back in their resting places.
            englishLift: root.reduceMotion ? 0 : englishFloat.lift
            vietnameseLift: root.reduceMotion ? 0 : vietnameseFloat.lift
        }
        Item { width: 1; height: root.showsKicker ? 15 : 0 }

        Text {
            id: kicker
            objectName: "welcomeKicker"
            visible: root.showsKicker
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.tr("desktop.welcome.kicker")
            textFormat: Text.PlainText
            font: IceTextStyle.welcomeKicker
            color: IceColor.accent
        }
        Item { width: 1; height: root.showsHeadline ? 13 : 0 }

        Column {
            id: headline
            objectName: "welcomeHeadline"
            visible: root.showsHeadline
            width: parent.width
            Text {
                id: line1
                width: headline.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Texts.tr("desktop.welcome.line1")
                textFormat: Text.PlainText
                font: root.isNarrow ? IceTextStyle.welcomeHeadlineNarrow : IceTextStyle.welcomeHeadline
                color: IceColor.ink
            }
            Text {
                id: line2
                width: headline.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Texts.tr("desktop.welcome.line2")
                textFormat: Text.PlainText
                font: line1.font
                color: IceColor.brandText
            }
        }
        Item { width: 1; height: root.showsBody ? 17 : 0 }

        Text {
            id: body
            objectName: "welcomeBody"
            visible: root.showsBody
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.tr("desktop.welcome.body")
            textFormat: Text.PlainText
            font: IceTextStyle.welcomeBody
            color: IceColor.muted
        }
        Item { width: 1; height: root.showsFeatures ? 20 : 0 }

        Row {
            id: features
            objectName: "welcomeFeatures"
            visible: root.showsFeatures
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16
            Repeater {
                model: [["waveform", "desktop.welcome.live"], [], ["captions.bubble", "desktop.welcome.subtitles"],
                        [], ["sparkles", "desktop.welcome.assistant"]]
                Item {
                    required property var modelData
                    readonly property bool isDot: modelData.length === 0
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    implicitWidth: isDot ? 3 : feature.implicitWidth
                    implicitHeight: isDot ? 3 : feature.implicitHeight
                    Rectangle {
                        visible: parent.isDot
                        anchors.centerIn: parent
                        width: 3
                        height: 3
                        radius: 1.5
                        color: IceColor.line
                        Accessible.ignored: true
                    }
                    Row {
                        id: feature
                        visible: !parent.isDot
                        spacing: 6
                        IceSymbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: parent.parent.isDot ? "" : parent.parent.modelData[0]
                            size: 14
                            color: IceColor.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.parent.isDot ? "" : Texts.tr(parent.parent.modelData[1])
                            textFormat: Text.PlainText
                            font: IceTextStyle.welcomeFeature
                            color: IceColor.muted
                        }
                    }
                }
            }
        }
    }
}
