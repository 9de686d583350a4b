import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// One choice of a pick list: title, optional subtitle, a checkmark when chosen. Texts are shown
// as given, never looked up. The whole row takes clicks.
T.AbstractButton {
    id: control

    property string title
    property var subtitle: null
    property bool isSelected: false
    property bool isDisabled: false

    readonly property bool hasSubtitle: subtitle !== null && subtitle !== undefined
    readonly property color fadedColor: IceColor.withOpacity(IceColor.muted, 0.5)

    enabled: !isDisabled
    Layout.fillWidth: true
    topPadding: 8
    bottomPadding: 8
    leftPadding: 0
    rightPadding: 0
    implicitWidth: implicitContentWidth
    implicitHeight: Math.max(IceMetrics.minimumHitTarget, implicitContentHeight + topPadding + bottomPadding)
    Accessible.role: Accessible.Button
    // Heard as it reads: the title, then the subtitle.
    Accessible.name: hasSubtitle ? title + ", " + subtitle : title
    Accessible.selected: isSelected
    IcePressable.returnKeys: true

    contentItem: RowLayout {
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                objectName: "rowTitle"
                // Leading even for right-to-left content, as the rest of the layout is.
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                text: control.title
                textFormat: Text.PlainText
                // A language's own name may be in a script the interface font cannot set.
                font: IceTextStyle.forText(IceTextStyle.bodyEmphasis, text)
                color: control.isDisabled ? control.fadedColor : IceColor.ink
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "rowSubtitle"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                visible: control.hasSubtitle
                text: control.hasSubtitle ? control.subtitle : ""
                textFormat: Text.PlainText
                font: IceTextStyle.forText(IceTextStyle.small, text)
                color: control.isDisabled ? control.fadedColor : IceColor.secondaryOnWhite
                wrapMode: Text.Wrap
            }
        }

        IceSymbol {
            objectName: "checkmark"
            visible: control.isSelected
            name: "checkmark"
            size: 15
            color: IceColor.accent
        }
    }

    background: Item {}

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: IceRadius.toolButton
        sidePadding: IceSpacing.xs
    }
}
