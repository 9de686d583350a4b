import QtQuick
import QuorDesign

// One caption line, laid out in its own language's direction: a right-to-left caption hugs the
// right edge whatever the screen around it uses. The text wraps; it is shown as it came.
Item {
    id: root

    property string text
    // The caption's language code; empty when unknown.
    property string language
    property bool emphasized: false
    // The point size when no font is given.
    property real size: 17
    property font font: IceTextStyle.sized("body", size, "", false)
    property bool hasFont: false

    readonly property bool rightToLeft: PhoneDesignRules.isRightToLeft(language)

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    Text {
        id: label
        objectName: "captionText"
        width: root.width
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: root.rightToLeft ? Text.AlignRight : Text.AlignLeft
        font.family: root.font.family
        font.pixelSize: root.hasFont ? root.font.pixelSize : root.size
        font.weight: root.hasFont ? root.font.weight
                                  : (root.emphasized ? Font.DemiBold : Font.Normal)
        color: root.emphasized ? IceColor.ink : IceColor.muted
    }
}
