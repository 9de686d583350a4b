import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Assistant

// What the panel shows while the open chat is empty: the assistant's badge, a kicker, the
// two-line headline, a short body, one hint per switched-on fast action and the note that the
// assistant works with the transcript. Choosing a hint hands its action's id to the panel.
Item {
    id: root

    // Its switched-on actions are the hints, in list order.
    required property FastActionsModel fastActions
    // The interface language code, for language names and built-in titles.
    property string uiLanguage: "en"
    // The target language of the saved pair, named in the hints.
    property string target

    signal hint(string actionId)

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    AssistantHintList {
        id: hintList
        fastActions: root.fastActions
        localizer: Texts.localizer
        uiLanguage: root.uiLanguage
        target: root.target
    }

    Column {
        id: column
        width: root.width
        spacing: 0

        Item {
            id: badge
            objectName: "introBadge"
            width: 54
            height: 54
            Accessible.ignored: true

            IceShadowBox {
                anchors.fill: parent
                shadow: IceShadow.card
                cornerRadius: 18
            }

            // A rounded square with a diagonal fill, which a plain Rectangle cannot draw. Drawn
            // as a picture of itself: the software renderer can leave a shape drawn straight
            // in the window outside the scrolling view that clips it, over the title bar.
            Shape {
                anchors.fill: parent
                layer.enabled: true
                layer.smooth: true
                ShapePath {
                    strokeWidth: -1
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0; x2: 54; y2: 54
                        GradientStop { position: 0; color: IceColor.surface }
                        GradientStop { position: 1; color: IceColor.accentTint }
                    }
                    startX: 18; startY: 0
                    PathLine { x: 36; y: 0 }
                    PathArc { x: 54; y: 18; radiusX: 18; radiusY: 18 }
                    PathLine { x: 54; y: 36 }
                    PathArc { x: 36; y: 54; radiusX: 18; radiusY: 18 }
                    PathLine { x: 18; y: 54 }
                    PathArc { x: 0; y: 36; radiusX: 18; radiusY: 18 }
                    PathLine { x: 0; y: 18 }
                    PathArc { x: 18; y: 0; radiusX: 18; radiusY: 18 }
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 18
                color: "transparent"
                border.width: 1
                border.color: IceColor.surface
            }

            IceSymbol {
                anchors.centerIn: parent
                name: "sparkles"
                size: 26
                color: IceColor.accent
            }
        }

        Item { width: 1; height: 29 }

        Text {
            objectName: "introKicker"
            width: parent.width
            text: Texts.tr("desktop.assistant.kicker")
            textFormat: Text.PlainText
            font: IceTextStyle.dockMeta
            color: IceColor.muted
            wrapMode: Text.Wrap
        }

        Item { width: 1; height: 12 }

        Column {
            objectName: "introHeadline"
            width: parent.width
            spacing: 0

            Text {
                width: parent.width
                text: Texts.tr("desktop.assistant.introLine1")
                textFormat: Text.PlainText
                font: IceTextStyle.assistantHeadline
                color: IceColor.ink
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                text: Texts.tr("desktop.assistant.introLine2")
                textFormat: Text.PlainText
                font: IceTextStyle.assistantHeadline
                color: IceColor.brandText
                wrapMode: Text.Wrap
            }
        }

        Item { width: 1; height: 17 }

        Text {
            objectName: "introBody"
            width: Math.min(245, parent.width)
            text: Texts.tr("desktop.assistant.introBody")
            textFormat: Text.PlainText
            font: IceTextStyle.small
            color: IceColor.muted
            wrapMode: Text.Wrap
        }

        Item { width: 1; height: 30 }

        Column {
            id: hints
            objectName: "introHints"
            width: parent.width
            spacing: 9

            Repeater {
                model: hintList

                AssistantHintButtonStyle {
                    id: hintButton
                    required property string actionId
                    required property string name
                    required property string symbol

                    width: hints.width
                    text: name
                    AccessibilityID.id: AccessibilityIDs.desktop.assistantHint
                    onClicked: root.hint(actionId)

                    // Icon and name at the leading edge; a long name wraps and the row grows.
                    contentItem: Item {
                        implicitWidth: 24 + hintName.implicitWidth
                        implicitHeight: Math.max(16, hintName.implicitHeight)

                        IceSymbol {
                            objectName: "hintSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            name: hintButton.symbol
                            size: 16
                            color: IceColor.accent
                        }
                        Text {
                            id: hintName
                            objectName: "hintName"
                            x: 24
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - x)
                            text: hintButton.name
                            textFormat: Text.PlainText
                            font: IceTextStyle.dockButton
                            color: IceColor.ink
                            wrapMode: Text.Wrap
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        Item { width: 1; height: 22 }

        RowLayout {
            objectName: "introContextNote"
            width: parent.width
            spacing: 7

            Rectangle {
                implicitWidth: 5
                implicitHeight: 5
                radius: 2.5
                color: IceColor.accent
                Accessible.ignored: true
            }
            Text {
                Layout.fillWidth: true
                text: Texts.tr("desktop.assistant.contextNote")
                textFormat: Text.PlainText
                font: IceTextStyle.dockMeta
                color: IceColor.muted
                wrapMode: Text.Wrap
            }
        }
    }
}
