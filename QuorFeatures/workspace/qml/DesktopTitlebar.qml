import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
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
            sourceComponent: DesktopUpdateBadge {
                update: root.update
            }
        }

        RowLayout {
            visible: root.showsAccountControls
            spacing: 12

            IceIconButton {
                systemImage: "gearshape"
                accessibilityLabel: Texts.tr("desktop.settings")
                diameter: 28
                shape: "circle"
                style: "surface"
                AccessibilityID.id: AccessibilityIDs.desktop.settingsButton
                onClicked: root.openSettings()
                Keys.onReturnPressed: root.openSettings()
            }

            T.AbstractButton {
                id: avatar
                implicitWidth: 28
                implicitHeight: 28
                focusPolicy: Qt.StrongFocus
                opacity: enabled ? 1 : 0.45
                Accessible.role: Accessible.Button
                Accessible.name: Texts.tr("desktop.account")
                Accessible.description: root.initial
                AccessibilityID.id: AccessibilityIDs.desktop.avatar
                onClicked: root.openAccountSettings()
                Keys.onReturnPressed: root.openAccountSettings()

                background: Rectangle {
                    radius: 10
                    color: IceColor.avatar
                    IceFocusRing {
                        shown: avatar.visualFocus
                        shapeRadius: 10
                    }
                }
                contentItem: Item {
                    Text {
                        anchors.centerIn: parent
                        visible: root.initial.length > 0
                        text: root.initial
                        textFormat: Text.PlainText
                        font: IceTextStyle.meta
                        color: IceColor.avatarText
                    }
                    IceSymbol {
                        anchors.centerIn: parent
                        visible: root.initial.length === 0
                        name: "person.fill"
                        size: 12
                        color: IceColor.avatarText
                    }
                }
            }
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
