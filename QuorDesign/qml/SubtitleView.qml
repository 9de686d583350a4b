import QtQuick
import QuorDesign

// The caption lines of a live session on a dark translucent box, newest at the bottom. Lines are
// {id, original: {text, language}, translation: {text, language}, isLive}, oldest first; the style
// is {fontSize, showOriginal, backgroundOpacity}. Each text is laid out in its language's direction.
Item {
    id: root

    property var lines: []
    property var style: ({ fontSize: "small", showOriginal: false, backgroundOpacity: 0.7 })
    property var notice: null
    property bool fillsFrame: false
    property bool compact: false
    property var pointSize: null
    property var lineLimit: null
    // "center" or "leading"
    property string alignment: "center"
    // Called with the content's height when it appears and whenever it changes (never compact).
    property var contentHeightAction: null

    readonly property bool showOriginal: style && style.showOriginal === true
    readonly property alias lineModel: lineModel
    readonly property int visibleCount: lineModel.count
    readonly property real baseSize: pointSize !== null && pointSize !== undefined
                                     ? pointSize : SubtitleRules.points(style ? style.fontSize : "")
    readonly property bool centred: !compact && alignment !== "leading"
    readonly property bool hasNotice: notice !== null && notice !== undefined
    readonly property bool hugs: !compact && !fillsFrame
    readonly property alias contentItem: content
    readonly property real contentHeight: content.implicitHeight

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight
    clip: compact

    function report() {
        if (!compact && typeof contentHeightAction === "function")
            contentHeightAction(content.implicitHeight)
    }
    onContentHeightChanged: report()
    Component.onCompleted: report()

    SubtitleLineModel {
        id: lineModel
        lines: root.lines
        showOriginal: root.showOriginal
        lineLimit: root.lineLimit
    }

    Rectangle {
        objectName: "subtitleBox"
        anchors.fill: root.hugs ? content : root
        radius: 12
        color: IceColor.subtitleBox
        opacity: root.style ? root.style.backgroundOpacity : 0.7
    }

    Column {
        id: content
        objectName: "subtitleContent"
        width: root.width > 0 ? root.width : implicitWidth
        y: root.hugs ? 0 : root.height - implicitHeight
        spacing: root.compact ? 2 : 8
        leftPadding: root.compact ? 10 : 14
        rightPadding: leftPadding
        topPadding: root.compact ? 4 : 14
        bottomPadding: topPadding

        readonly property real textWidth: Math.max(0, width - leftPadding - rightPadding)

        IceCaptionText {
            objectName: "subtitleNotice"
            visible: root.hasNotice
            width: content.textWidth
            text: root.hasNotice ? root.notice : ""
            // Caption sizes are the user's subtitle choice, so they do not follow the text size.
            font.family: IceTextStyle.body.family
            font.pixelSize: 14
            color: IceColor.warningOnDark
            centred: root.centred
        }

        Repeater {
            model: lineModel

            Column {
                id: entry
                required property string lineId
                required property var original
                required property var translation
                readonly property bool showsOriginal: root.showOriginal
                                                      && !SubtitleRules.isBlank(original.text)
                objectName: "subtitleLine." + lineId
                width: content.textWidth
                spacing: 2

                IceCaptionText {
                    objectName: "original"
                    visible: entry.showsOriginal
                    width: entry.width
                    text: entry.original.text
                    language: entry.original.language ?? ""
                    font.family: IceTextStyle.body.family
                    font.pixelSize: Math.max(1, Math.round(root.baseSize * 0.8))
                    color: IceColor.subtitleOriginal
                    centred: root.centred
                }

                IceCaptionText {
                    objectName: "translation"
                    visible: !SubtitleRules.isBlank(entry.translation.text)
                    width: entry.width
                    text: entry.translation.text
                    language: entry.translation.language ?? ""
                    font.family: IceTextStyle.body.family
                    font.pixelSize: Math.max(1, Math.round(root.baseSize))
                    font.weight: Font.DemiBold
                    color: "white"
                    centred: root.centred
                }
            }
        }
    }
}
