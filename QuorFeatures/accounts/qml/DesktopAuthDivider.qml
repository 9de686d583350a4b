import QtQuick
import QtQuick.Layouts
import QuorDesign

// "or" between two thin lines, between the e-mail form and the other ways to sign in.
RowLayout {
    property string text

    spacing: 12
    Layout.fillWidth: true
    Layout.topMargin: 6
    Layout.bottomMargin: 6

    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: IceColor.lineSoft }
    Text {
        text: parent.text
        textFormat: Text.PlainText
        font: IceTextStyle.small
        color: IceColor.secondaryOnWhite
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: IceColor.lineSoft }
}
