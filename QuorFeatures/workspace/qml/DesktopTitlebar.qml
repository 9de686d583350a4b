import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Workspace

// The strip across the top of the main window: the update badge when one waits, the settings
// and account buttons while the application is ready, and the brand at the trailing end.
Rectangle {
    id: root

    property bool showsAccountControls: false
    // The account initial; empty draws the person symbol.
    property string initial
    property AppUpdateModel update: null
    readonly property alias updateBadge: badgeLoader.item
    // The parts the first frame does not show, named by their files; the window compiles them
    // once that frame is drawn.
    readonly property url updateBadgeUrl: Qt.resolvedUrl("DesktopTitlebarUpdateBadge.qml")
    readonly property url accountControlsUrl: Qt.resolvedUrl("DesktopTitlebarAccountControls.qml")
    readonly property var partUrls: [updateBadgeUrl, accountControlsUrl]

    signal openSettings()
    signal openAccountSettings()

    implicitHeight: 54
    color: IceColor.surface
    Accessible.role: Accessible.Grouping
    Accessible.name: "QuorTranslate"
    AccessibilityID.id: AccessibilityIDs.desktop.titlebar

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: IceColor.line
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 78
        anchors.rightMargin: 20
        spacing: 12

        Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }

        Loader {
            id: badgeLoader
            active: root.update !== null && root.update.isBadgeVisible
            visible: active
            Component.onCompleted: setSource(root.updateBadgeUrl, { titlebar: root })
        }

        Loader {
            objectName: "accountControls"
            active: root.showsAccountControls
            visible: active
            Component.onCompleted: setSource(root.accountControlsUrl, { titlebar: root })
        }

        Row {
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: "QuorTranslate"
            AccessibilityID.id: AccessibilityIDs.desktop.brand
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "QuorTranslate"
                textFormat: Text.PlainText
                font: IceTextStyle.brandDesktop
                color: IceColor.brandText
            }
            BrandLogo {
                anchors.verticalCenter: parent.verticalCenter
                size: 26
            }
        }
    }
}
