import QtQuick
import QtQuick.Layouts
import QuorDesign

// The hairline between two rows of a section.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: IceColor.lineSoft
    Accessible.ignored: true
}
