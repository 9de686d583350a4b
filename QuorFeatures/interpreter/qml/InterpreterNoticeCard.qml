import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// One interpreter notice: a tone-coloured symbol, the message and, for some, an action at the
// trailing edge.
Rectangle {
    id: root

    // "info", "warning" or "error"
    property string tone: "info"
    property string systemImage
    property string message
    property string identifier
    // { title, symbol, identifier, run } or null
    property var action: null

    implicitHeight: content.implicitHeight + 28
    radius: 22
    color: tone === "warning" ? IceColor.noticeWarningBackground : IceColor.surface
    border.width: 1
    border.color: tone === "warning" ? IceColor.noticeWarningBorder
                : tone === "error" ? IceColor.errorBorder : IceColor.line
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message
    objectName: identifier

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        spacing: 12

        IceSymbol {
            Layout.alignment: Qt.AlignTop
            name: root.systemImage
            size: 16
            color: root.tone === "warning" ? IceColor.warningText
                 : root.tone === "error" ? IceColor.danger : IceColor.accent
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: root.message
                textFormat: Text.PlainText
                font: IceTextStyle.body
                color: IceColor.ink
                wrapMode: Text.Wrap
            }

            T.AbstractButton {
                id: actionButton
                visible: root.action !== null
                Layout.alignment: Qt.AlignRight
                objectName: root.action ? root.action.identifier : ""
                focusPolicy: Qt.StrongFocus
                implicitWidth: actionRow.implicitWidth
                implicitHeight: Math.max(24, actionRow.implicitHeight)
                Accessible.role: Accessible.Button
                Accessible.name: root.action ? root.action.title : ""
                onClicked: if (root.action) root.action.run()
                IcePressable.returnKeys: true

                contentItem: Row {
                    id: actionRow
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.action ? root.action.title : ""
                        textFormat: Text.PlainText
                        font: IceTextStyle.smallEmphasis
                        color: IceColor.brandText
                    }
                    IceSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.action ? root.action.symbol : ""
                        size: 12
                        color: IceColor.brandText
                    }
                }
                IceFocusRing {
                    shown: actionButton.visualFocus
                    shapeRadius: 6
                }
            }
        }
    }
}
