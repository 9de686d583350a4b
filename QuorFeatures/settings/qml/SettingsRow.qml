import QtQuick
import QtQuick.Layouts
import QuorDesign

// One setting: title and optional hint on the leading side, the control on the trailing side,
// both centred on each other.
Item {
    id: root

    // Localisation keys; `hint` empty for none.
    required property string title
    property string hint: ""
    default property alias control: controlSlot.data

    Layout.fillWidth: true
    Layout.topMargin: 19
    Layout.bottomMargin: 19
    // Anchored rather than laid out: a row layout here kept its control at a place computed
    // for an earlier width while the hint's wrapping settled.
    implicitWidth: texts.implicitWidth + 20 + controlSlot.implicitWidth
    implicitHeight: Math.max(texts.implicitHeight, controlSlot.implicitHeight)

    ColumnLayout {
        id: texts
        anchors.left: parent.left
        anchors.right: controlSlot.left
        anchors.rightMargin: controlSlot.implicitWidth > 0 ? 20 : 0
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "rowTitle"
            Layout.fillWidth: true
            text: Texts.tr(root.title)
            textFormat: Text.PlainText
            font: IceTextStyle.smallEmphasis
            color: IceColor.ink
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "rowHint"
            Layout.fillWidth: true
            visible: root.hint.length > 0
            text: root.hint.length > 0 ? Texts.tr(root.hint) : ""
            textFormat: Text.PlainText
            font: IceTextStyle.small
            color: IceColor.muted
            wrapMode: Text.Wrap
        }
    }

    Row {
        id: controlSlot
        objectName: "rowControl"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
