// placeholder until the list views land
import QtQuick

Item {
    property bool isNarrow: false
    property string detail: "full"
    property var localizer: null
}
