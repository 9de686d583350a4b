import QtQuick
import QtQuick.Layouts
import QuorDesign

// A signed-out form's submit button: disabled while the input cannot be sent, and a click on it
// then asks the form to say why.
Item {
    id: root

    property alias text: button.text
    property bool canSubmit: false
    property bool isBusy: false
    property string identifier
    signal submitted()
    signal heldBack()

    Layout.fillWidth: true
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    IcePrimaryButton {
        id: button
        anchors.fill: parent
        isLoading: root.isBusy
        enabled: root.canSubmit
        AccessibilityID.id: root.identifier
        onClicked: root.submitted()
    }
    MouseArea {
        anchors.fill: parent
        enabled: !root.canSubmit && !root.isBusy
        onClicked: root.heldBack()
    }
}
