import QtQuick
import QtQuick.Layouts
import QuorDesign

// One setting: title and optional hint on the leading side, the control on the trailing side.
RowLayout {
    id: root

    // Localisation keys; `hint` empty for none.
    required property string title
    property string hint: ""
    default property alias control: controlSlot.data

    Layout.fillWidth: true
    Layout.topMargin: 19
    Layout.bottomMargin: 19
    spacing: 20

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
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

    RowLayout {
        id: controlSlot
        objectName: "rowControl"
        Layout.alignment: Qt.AlignVCenter
        spacing: 8
    }
}
