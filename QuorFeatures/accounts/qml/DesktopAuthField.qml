import QtQuick
import QtQuick.Layouts
import QuorDesign

// A label above one input control.
ColumnLayout {
    property string label
    default property alias content: holder.data

    spacing: 5
    Layout.fillWidth: true

    Text {
        text: parent.label
        textFormat: Text.PlainText
        font: IceTextStyle.smallEmphasis
        color: IceColor.ink
        Accessible.ignored: true
    }
    ColumnLayout {
        id: holder
        Layout.fillWidth: true
        spacing: 0
    }
}
