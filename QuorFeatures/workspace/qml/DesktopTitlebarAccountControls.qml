import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// The title bar's settings and account buttons, named by their file so that their types load
// after the first frame, which shows neither.
RowLayout {
    id: controls

    required property DesktopTitlebar titlebar

    spacing: 12

    IceIconButton {
        systemImage: "gearshape"
        accessibilityLabel: Texts.tr("desktop.settings")
        diameter: 28
        shape: "circle"
        style: "surface"
        AccessibilityID.id: AccessibilityIDs.desktop.settingsButton
        onClicked: controls.titlebar.openSettings()
    }

    T.AbstractButton {
        id: avatar
        implicitWidth: 28
        implicitHeight: 28
        // As the settings button: a click leaves the keys to the page it opens.
        focusPolicy: Qt.TabFocus
        opacity: enabled ? 1 : 0.45
        Accessible.role: Accessible.Button
        Accessible.name: Texts.tr("desktop.account")
        Accessible.description: controls.titlebar.initial
        AccessibilityID.id: AccessibilityIDs.desktop.avatar
        onClicked: controls.titlebar.openAccountSettings()
        IcePressable.returnKeys: true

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
                visible: controls.titlebar.initial.length > 0
                text: controls.titlebar.initial
                textFormat: Text.PlainText
                font: IceTextStyle.meta
                color: IceColor.avatarText
            }
            IceSymbol {
                anchors.centerIn: parent
                visible: controls.titlebar.initial.length === 0
                name: "person.fill"
                size: 12
                color: IceColor.avatarText
            }
        }
    }
}
