import QtQuick
import QtQuick.Layouts
import QuorDesign

// A label above one input control. Qt reports the name of a password edit empty, so around a
// secure field the control's holder is a group named by the label, which a screen reader says
// as the keyboard enters it.
ColumnLayout {
    id: root

    property string label
    property bool secure: false
    default property alias content: holder.data

    spacing: 5
    Layout.fillWidth: true

    Text {
        text: root.label
        textFormat: Text.PlainText
        font: IceTextStyle.smallEmphasis
        color: IceColor.ink
        Accessible.ignored: true
    }
    ColumnLayout {
        id: holder
        objectName: "authFieldGroup"
        Layout.fillWidth: true
        spacing: 0
        Accessible.role: Accessible.Grouping
        Accessible.name: root.label
        Accessible.ignored: !root.secure
    }
}
