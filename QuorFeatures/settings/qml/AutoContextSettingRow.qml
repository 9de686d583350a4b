import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Settings

// The automatic-context switch as a section of its own: a heading, the switch with its label,
// and a footer that says what it does. It reads and writes the settings' flag, which saves at
// once; a change made by another view moves the switch too. Both placements draw the same.
ColumnLayout {
    id: root

    enum Placement { Settings, TopicSheet }

    required property SettingsStore settings
    property int placement: AutoContextSettingRow.Placement.Settings
    readonly property alias toggle: toggle

    spacing: 6

    Text {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        text: Texts.tr("autoContext.section")
        textFormat: Text.PlainText
        font: IceTextStyle.meta
        color: IceColor.secondaryOnWhite
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: toggle.implicitHeight
        radius: IceRadius.settingsCard
        color: IceColor.surface
        border.width: 1
        border.color: IceColor.lineSoft

        T.Switch {
            id: toggle

            anchors.fill: parent
            leftPadding: 16
            rightPadding: 16
            topPadding: 12
            bottomPadding: 12
            spacing: 16
            implicitWidth: leftPadding + label.implicitWidth + spacing + track.width + rightPadding
            implicitHeight: Math.max(IceMetrics.minimumHitTarget,
                                     Math.max(label.implicitHeight, track.height) + topPadding + bottomPadding)
            checked: root.settings.autoOptimizeContext
            onToggled: root.settings.autoOptimizeContext = checked
            AccessibilityID.id: "settings.autoContext"
            Accessible.name: label.text

            contentItem: Text {
                id: label
                leftPadding: 0
                rightPadding: toggle.spacing + track.width
                text: Texts.tr("autoContext.toggle")
                textFormat: Text.PlainText
                font: IceTextStyle.body
                color: IceColor.ink
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
            }

            indicator: Rectangle {
                id: track
                x: toggle.width - toggle.rightPadding - width
                y: (toggle.height - height) / 2
                width: 40
                height: 24
                radius: height / 2
                color: toggle.checked ? IceColor.accent : IceColor.line

                Rectangle {
                    x: toggle.checked ? parent.width - width - 2 : 2
                    y: 2
                    width: 20
                    height: 20
                    radius: 10
                    color: IceColor.surface
                }

                IceFocusRing {
                    shown: toggle.visualFocus
                    shapeRadius: track.radius
                }
            }
        }
    }

    Text {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        text: Texts.tr("autoContext.hint")
        textFormat: Text.PlainText
        font: IceTextStyle.small
        color: IceColor.muted
        wrapMode: Text.Wrap
        AccessibilityID.id: "settings.autoContext.hint"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
