import QtQuick
import QuorDesign
import QuorFeatures.Workspace

// One transcript row: speaker, language and time, the original and its translation, the
// discussing label while the assistant talks about this line, and, while hovered or focused,
// the row's actions. Space on a focused row asks the assistant about it.
Item {
    id: root

    // {rowID, speakerLabel, languageName, time, originalText, originalLanguage, translationText,
    // translationLanguage}; absent members are undefined.
    property var row: ({})
    // {size, fontKey ("system", "serif", "mono"), colour}
    property var style: ({ size: 19, fontKey: "system", colour: "ink" })
    property var actions: []
    property bool isDiscussed: false
    property bool isBusy: false
    property string target: ""
    // Whether `ask` and `run` lead anywhere: the line still being spoken has neither.
    property bool canAsk: false
    property bool canRun: false

    signal ask()
    signal run(var action)

    readonly property bool isHovering: hover.hovered
    readonly property bool isFocused: activeFocus
    readonly property bool showsCluster: canAsk && canRun
    readonly property alias cluster: clusterLoader.item
    readonly property real verticalInset: isDiscussed ? 7 : 0

    function has(value) { return value !== undefined && value !== null }
    implicitHeight: card.implicitHeight + 2 * verticalInset
    activeFocusOnTab: canAsk
    Accessible.role: Accessible.Grouping
    AccessibilityID.id: "desktop.row"

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && !root.isBusy && root.canAsk) {
            event.accepted = true
            root.ask()
        } else {
            event.accepted = false
        }
    }

    HoverHandler {
        id: hover
    }

    Rectangle {
        id: card
        objectName: "rowCard"
        x: 0
        y: root.verticalInset
        width: root.width
        implicitHeight: content.implicitHeight + IceDesktop.rowCardPadding.top
                        + IceDesktop.rowCardPadding.bottom
        height: implicitHeight
        radius: root.isDiscussed ? 15 : 0
        color: root.isDiscussed ? IceColor.accentTint : IceColor.surface

        Column {
            id: content
            x: IceDesktop.rowCardPadding.leading
            y: IceDesktop.rowCardPadding.top
            width: card.width - IceDesktop.rowCardPadding.leading - IceDesktop.rowCardPadding.trailing
            spacing: 0

            Item {
                id: header
                width: parent.width
                implicitHeight: headerRow.implicitHeight + 12
                height: implicitHeight

                Row {
                    id: headerRow
                    spacing: 8
                    Rectangle {
                        visible: root.has(root.row.speakerLabel)
                        anchors.verticalCenter: parent.verticalCenter
                        width: 5
                        height: 5
                        radius: 2.5
                        color: IceColor.accent
                        Accessible.ignored: true
                    }
                    Text {
                        objectName: "rowSpeaker"
                        visible: root.has(root.row.speakerLabel)
                        text: visible ? String(root.row.speakerLabel) : ""
                        textFormat: Text.PlainText
                        font: IceTextStyle.rowMeta
                        color: IceColor.accent
                    }
                    Text {
                        objectName: "rowLanguage"
                        visible: root.has(root.row.languageName)
                        text: visible ? String(root.row.languageName) : ""
                        textFormat: Text.PlainText
                        font.family: IceTextStyle.rowMeta.family
                        font.pixelSize: IceTextStyle.rowMeta.pixelSize
                        font.weight: Font.Normal
                        color: IceColor.secondaryOnWhite
                    }
                }
                Text {
                    objectName: "rowTime"
                    visible: root.has(root.row.time)
                    anchors.right: parent.right
                    anchors.verticalCenter: headerRow.verticalCenter
                    text: visible ? String(root.row.time) : ""
                    textFormat: Text.PlainText
                    font.family: IceTextStyle.rowMeta.family
                    font.pixelSize: IceTextStyle.rowMeta.pixelSize
                    font.weight: Font.Normal
                    color: IceColor.secondaryOnWhite
                }
            }

            Item {
                visible: root.has(root.row.originalText)
                width: parent.width
                height: visible ? original.implicitHeight + 7 : 0
                DesktopCaptionText {
                    id: original
                    objectName: "rowOriginal"
                    width: parent.width - (root.canAsk && !root.has(root.row.translationText) ? 18 : 0)
                    caption: ({ text: root.row.originalText, language: root.row.originalLanguage })
                    size: 0.75 * (root.style ? root.style.size : 19)
                    font: root.style && root.style.fontKey ? root.style.fontKey : "system"
                    colour: root.style && root.style.colour ? root.style.colour : "ink"
                    emphasized: false
                }
            }

            DesktopCaptionText {
                id: translation
                visible: root.has(root.row.translationText)
                width: parent.width - (root.canAsk ? 18 : 0)
                height: visible ? implicitHeight : 0
                caption: ({ text: root.row.translationText, language: root.row.translationLanguage })
                size: root.style ? root.style.size : 19
                font: root.style && root.style.fontKey ? root.style.fontKey : "system"
                colour: root.style && root.style.colour ? root.style.colour : "ink"
                emphasized: true
                identifier: "desktop.row.translation"
            }

            Item {
                visible: root.isDiscussed
                width: parent.width
                height: visible ? discussing.implicitHeight + 9 : 0
                Row {
                    id: discussing
                    y: 9
                    spacing: 5
                    Accessible.role: Accessible.StaticText
                    Accessible.name: Texts.tr("desktop.row.discussing")
                    AccessibilityID.id: "desktop.row.discussing"
                    IceSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "sparkles"
                        size: 12
                        color: IceColor.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.tr("desktop.row.discussing")
                        textFormat: Text.PlainText
                        font: IceTextStyle.dockMeta
                        color: IceColor.accent
                        Accessible.ignored: true
                    }
                }
            }
        }

        Rectangle {
            objectName: "rowDivider"
            visible: !root.isDiscussed
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: IceColor.line
        }

        Loader {
            id: clusterLoader
            active: root.showsCluster
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 10
            anchors.bottomMargin: 11
            sourceComponent: RowActionCluster {
                actions: root.actions
                isBusy: root.isBusy
                isRevealed: root.isHovering || root.isFocused
                target: root.target
                interfaceLanguage: Texts.language
                onAsk: root.ask()
                onRun: (action) => root.run(action)
            }
        }

        IceFocusRing {
            target: card
            shown: root.activeFocus
            shapeRadius: card.radius
            anchors.margins: 2
        }
    }
}
