// placeholder until the list views land
import QtQuick

Item {
    property var interpreter: null
    property var localizer: null
    property var onOpenSystemAudioSettings: null
}
