import QtQuick

// The application's logo, fitted without distortion into a square of `size`; skipped by readers.
Item {
    id: root

    property real size: 40

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        objectName: "logoImage"
        anchors.fill: parent
        source: "assets/BrandLogo.svg"
        sourceSize: Qt.size(Math.ceil(root.size * 2), Math.ceil(root.size * 2))
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
