import QtQuick
import QtQuick.Shapes
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Assistant
import QuorFeatures.Settings

// The workspace's trailing column: the assistant's panel at a width set by the window, or, once
// the user collapsed it, a narrow rail with the expand orb, the vertical caption and the two
// drawer buttons. The choice is the desktop setting `assistantCollapsed`; the column keeps no
// state and only ever writes that setting back to expanded. Without an assistant model it draws
// nothing and takes no room.
Item {
    id: root

    // Null while the application has no assistant.
    property AssistantPanelModel assistant: null
    property DesktopSettingsStore desktop: null
    property real windowWidth: 0
    property bool canExpand: true
    // The rail's drawer buttons; a button is left out while its action is null.
    property var displayAction: null
    property var contextAction: null
    // The expanded content, built each time the column is drawn expanded.
    property Component expanded: null

    readonly property bool shown: assistant !== null && assistant !== undefined
    readonly property bool isExpanded: canExpand && desktop !== null && !desktop.assistantCollapsed
    readonly property real expandedWidth: windowWidth <= 1150 ? 290 : 332
    readonly property real railWidth: 76

    function expand() {
        if (canExpand && desktop)
            desktop.assistantCollapsed = false
    }

    visible: shown
    implicitWidth: !shown ? 0 : isExpanded ? expandedWidth : railWidth
    width: implicitWidth

    component LeadingDivider: Rectangle {
        objectName: "divider"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: IceColor.line
        Accessible.ignored: true
    }

    // The three rail symbols the design system's symbol font does not carry, drawn as outlines
    // inside a 30-point frame.
    component RailGlyph: Item {
        id: glyph
        property string kind
        width: 30
        height: 30
        Accessible.ignored: true

        // The two-pane square: a rounded outline split down its middle.
        Rectangle {
            visible: glyph.kind === "rectangle.split.2x1"
            anchors.centerIn: parent
            width: 20
            height: 15
            radius: 3
            color: "transparent"
            border.width: 1.5
            border.color: IceColor.muted
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 1.5
                height: parent.height
                color: IceColor.muted
            }
        }
        Text {
            visible: glyph.kind === "textformat"
            anchors.centerIn: parent
            text: "Aa"
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: IceColor.muted
        }
        // Three slider tracks, each with its knob at a different place.
        Repeater {
            model: glyph.kind === "slider.horizontal.3" ? [4, 13, 8] : []
            Item {
                required property int index
                required property int modelData
                x: 5
                y: 9 + index * 6
                width: 20
                height: 1.5
                Rectangle {
                    anchors.fill: parent
                    radius: 0.75
                    color: IceColor.muted
                }
                Rectangle {
                    x: parent.modelData - 2.5
                    y: -2
                    width: 5.5
                    height: 5.5
                    radius: 2.75
                    color: IceColor.surfaceSoft
                    border.width: 1.5
                    border.color: IceColor.muted
                }
            }
        }
    }

    component AssistantOrb: Item {
        width: 44
        height: 44
        IceShadowBox {
            anchors.fill: parent
            shadow: IceShadow.card
            cornerRadius: 15
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: IceColor.line
                strokeWidth: 1
                fillGradient: LinearGradient {
                    x1: 0; y1: 0; x2: 44; y2: 44
                    GradientStop { position: 0; color: IceColor.surface }
                    GradientStop { position: 1; color: IceColor.accentTint }
                }
                startX: 15; startY: 0.5
                PathLine { x: 29; y: 0.5 }
                PathArc { x: 43.5; y: 15; radiusX: 14.5; radiusY: 14.5 }
                PathLine { x: 43.5; y: 29 }
                PathArc { x: 29; y: 43.5; radiusX: 14.5; radiusY: 14.5 }
                PathLine { x: 15; y: 43.5 }
                PathArc { x: 0.5; y: 29; radiusX: 14.5; radiusY: 14.5 }
                PathLine { x: 0.5; y: 15 }
                PathArc { x: 15; y: 0.5; radiusX: 14.5; radiusY: 14.5 }
            }
        }
        IceSymbol {
            anchors.centerIn: parent
            name: "sparkles"
            size: 22
            color: IceColor.accent
        }
    }

    component RailButton: T.AbstractButton {
        id: railButton
        property string kind
        property string name
        property var run: null

        implicitWidth: 44
        implicitHeight: 44
        padding: 0
        focusPolicy: Qt.StrongFocus
        opacity: down ? 0.75 : 1
        Accessible.role: Accessible.Button
        Accessible.name: name
        IcePressable.returnKeys: true
        onClicked: if (run) run()

        HoverHandler { cursorShape: Qt.PointingHandCursor }
        background: IceFocusRing {
            shown: railButton.visualFocus
            shapeRadius: 12
        }
        contentItem: Item {
            RailGlyph {
                anchors.centerIn: parent
                kind: railButton.kind
            }
        }
    }

    Loader {
        id: expandedForm
        objectName: "columnForm"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.expandedWidth
        active: root.shown && root.isExpanded
        // Hiding the assistant hands the keys to the rail's button that shows it again.
        IceFocusSuccessor.next: railForm
        sourceComponent: Item {
            AccessibilityID.id: AccessibilityIDs.desktop.column
            Rectangle {
                anchors.fill: parent
                color: IceColor.surfaceSoft
            }
            Loader {
                objectName: "expandedContent"
                anchors.fill: parent
                sourceComponent: root.expanded
            }
            LeadingDivider {}
        }
    }

    Loader {
        id: railForm
        objectName: "railForm"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.railWidth
        active: root.shown && !root.isExpanded
        IceFocusSuccessor.next: expandedForm
        sourceComponent: Item {
            AccessibilityID.id: AccessibilityIDs.desktop.rail

            Rectangle {
                anchors.fill: parent
                color: IceColor.surfaceSoft
            }

            Column {
                anchors.top: parent.top
                anchors.topMargin: 30
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 20

                T.AbstractButton {
                    id: expandButton
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.canExpand
                    implicitWidth: 44
                    implicitHeight: 44
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    opacity: down ? 0.75 : 1
                    AccessibilityID.id: AccessibilityIDs.desktop.railExpand
                    Accessible.role: Accessible.Button
                    Accessible.name: Texts.tr("desktop.assistant.expand")
                    IcePressable.returnKeys: true
                    onClicked: root.expand()

                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    background: IceFocusRing {
                        shown: expandButton.visualFocus
                        shapeRadius: 15
                    }
                    contentItem: AssistantOrb {}
                }
                // Without the expand path the orb is only decoration.
                AssistantOrb {
                    objectName: "railOrb"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !root.canExpand
                    Accessible.ignored: true
                }

                RailGlyph {
                    anchors.horizontalCenter: parent.horizontalCenter
                    kind: "rectangle.split.2x1"
                }

                // The caption reads top to bottom at its own size, never wrapped or cut.
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 16
                    height: 135
                    Item {
                        objectName: "railCaptionFrame"
                        y: 15
                        width: 16
                        height: 120
                        Text {
                            objectName: "railCaption"
                            anchors.centerIn: parent
                            rotation: 90
                            text: Texts.tr("desktop.assistant.title")
                            textFormat: Text.PlainText
                            wrapMode: Text.NoWrap
                            elide: Text.ElideNone
                            font: IceTextStyle.railLabel
                            color: IceColor.muted
                        }
                    }
                }
            }

            Column {
                objectName: "railButtons"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 22
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                visible: root.displayAction !== null || root.contextAction !== null

                RailButton {
                    visible: root.displayAction !== null
                    kind: "textformat"
                    name: Texts.tr("desktop.display")
                    run: root.displayAction
                    AccessibilityID.id: AccessibilityIDs.desktop.railDisplay
                }
                RailButton {
                    visible: root.contextAction !== null
                    kind: "slider.horizontal.3"
                    name: Texts.tr("desktop.context")
                    run: root.contextAction
                    AccessibilityID.id: AccessibilityIDs.desktop.railContext
                }
            }

            LeadingDivider {}
        }
    }
}
