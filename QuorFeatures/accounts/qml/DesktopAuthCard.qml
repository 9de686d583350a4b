import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QuorDesign

// The signed-out screens' white card: brand mark, title, optional subtitle and the screen's
// content, centred in the space it is given and scrolling when that is too low.
ScrollView {
    id: root

    property string title
    property var subtitle: null
    default property alias content: body.data
    readonly property alias card: card
    readonly property int edge: 24
    readonly property bool scrolls: contentHeight > availableHeight
    // The scroll bar lies over the content: while it shows, the card leaves it a gutter of its own
    // rather than run its border under it.
    readonly property real barGutter: scrolls ? ScrollBar.vertical.width + 4 : 0

    contentWidth: availableWidth
    // Shown whenever the card is taller than the space, so that the part below is seen to be there.
    ScrollBar.vertical.policy: scrolls ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    clip: true

    Item {
        x: root.mirrored ? root.barGutter : 0
        width: root.availableWidth - root.barGutter
        // Room above and below a card taller than the space, so that it scrolls clear of the edges
        // (the title bar above) with its shadow.
        implicitHeight: Math.max(root.availableHeight, card.implicitHeight + 2 * root.edge)

        IceShadowBox {
            anchors.fill: card
            shadow: IceShadow.card
            cornerRadius: 24
        }
        Rectangle {
            id: card
            objectName: "authCard"
            anchors.centerIn: parent
            width: parent.width
            implicitHeight: column.implicitHeight + 80
            color: IceColor.surface
            radius: 24
            border.color: IceColor.line
            border.width: 1

            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: 40
                spacing: 0

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 18
                    color: IceColor.surfaceSoft
                    Accessible.ignored: true
                    BrandLogo {
                        anchors.centerIn: parent
                        size: 26
                    }
                }
                Item { implicitHeight: 18 }
                Text {
                    objectName: "authTitle"
                    Layout.fillWidth: true
                    text: root.title
                    textFormat: Text.PlainText
                    font: IceTextStyle.authTitle
                    color: IceColor.ink
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item { implicitHeight: 8 }
                Text {
                    objectName: "authSubtitle"
                    Layout.fillWidth: true
                    visible: root.subtitle !== null && root.subtitle !== undefined
                    text: root.subtitle ?? ""
                    textFormat: Text.PlainText
                    font: IceTextStyle.small
                    color: IceColor.muted
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    visible: root.subtitle !== null && root.subtitle !== undefined
                    implicitHeight: 24
                }
                ColumnLayout {
                    id: body
                    Layout.fillWidth: true
                    spacing: 0
                }
            }
        }
    }
}
