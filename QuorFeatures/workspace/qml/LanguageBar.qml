import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Live
import QuorFeatures.Workspace

// The top of the workspace: the language the others speak (or automatic detection), a swap
// button, and the language the user reads. It writes the saved pair at once; the next session
// starts with it. Locked while a session runs.
Rectangle {
    id: root

    // The live session model; the bar uses only its languages.
    property LiveSessionModel session: null
    property bool isLocked: false

    readonly property alias model: bar
    readonly property alias sourceSelect: sourceSelect
    readonly property alias targetSelect: targetSelect
    readonly property alias swapButton: swapButton

    LanguageBarModel {
        id: bar
        session: root.session
        localizer: Texts.localizer
    }

    component LanguageHalf: ColumnLayout {
        property string title
        default property alias picker: holder.data
        Layout.fillWidth: true
        spacing: 5
        Text {
            text: parent.title
            textFormat: Text.PlainText
            font: IceTextStyle.languageLabel
            color: IceColor.secondaryOnWhite
            Accessible.ignored: true
        }
        Item {
            id: holder
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
    }

    implicitHeight: row.implicitHeight + 28
    implicitWidth: row.implicitWidth + 38
    radius: 17
    color: IceColor.surfaceSoft
    border.width: 1
    border.color: IceColor.line
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.tr("desktop.languageBar.label")
    AccessibilityID.id: "desktop.languageBar"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 19
        anchors.rightMargin: 19
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        spacing: 24

        LanguageHalf {
            title: Texts.tr("desktop.theySpeak")
            IceSelect {
                id: sourceSelect
                width: parent.width
                label: Texts.tr("desktop.theySpeak")
                selectedID: bar.sourceID
                options: bar.sourceOptions
                size: "regular"
                textStyle: IceTextStyle.languageValue
                identifier: "desktop.lang.source"
                fillsWidth: true
                enabled: !root.isLocked
                onSelected: (id) => bar.selectSource(id)
            }
        }

        IceIconButton {
            id: swapButton
            Layout.alignment: Qt.AlignBottom
            systemImage: "arrow.left.arrow.right"
            accessibilityLabel: Texts.tr("desktop.swap")
            diameter: 32
            shape: "circle"
            style: "surface"
            enabled: !root.isLocked && !bar.sourceIsAuto
            AccessibilityID.id: "desktop.lang.swap"
            onClicked: bar.swap()
        }

        LanguageHalf {
            title: Texts.tr("desktop.youRead")
            IceSelect {
                id: targetSelect
                width: parent.width
                label: Texts.tr("desktop.youRead")
                selectedID: bar.targetID
                options: bar.targetOptions
                size: "regular"
                textStyle: IceTextStyle.languageValue
                identifier: "desktop.lang.target"
                fillsWidth: true
                enabled: !root.isLocked
                onSelected: (id) => bar.selectTarget(id)
            }
        }
    }
}
