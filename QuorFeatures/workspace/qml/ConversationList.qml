// placeholder until the list views land
import QtQuick

Item {
    property var session: null
    property var style: null
    property var assistant: null
    property var actions: null
    property var localizer: null
    signal openAssistant()
}
