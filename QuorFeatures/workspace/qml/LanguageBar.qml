// placeholder until the list views land
import QtQuick

Item {
    property var session: null
    property bool isLocked: false
    property var localizer: null
    implicitHeight: 44
}
