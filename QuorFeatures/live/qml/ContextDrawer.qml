import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Live

// The drawer in which the user chooses the session's topic: the automatic-context switch, the
// topic chips, a five-field form and the footer (Save as template, Cancel, Apply). Everything
// but the switch and Save as template edits a draft that ends with the drawer.
DesktopDrawer {
    id: root

    property alias desktop: draft.desktop
    property alias settings: draft.settings
    property alias topics: draft.topics
    property alias session: draft.session
    readonly property alias draft: draft
    readonly property alias nameField: nameInput

    // Closes the drawer; the workspace gives it.
    signal closed()

    title: Texts.tr("desktop.context.title")
    subtitle: Texts.tr("desktop.context.subtitle")
    onCloseRequested: root.closed()

    ContextDrawerModel {
        id: draft
        onFocusNameRequested: nameInput.forceActiveFocus(Qt.OtherFocusReason)
    }

    Component.onCompleted: if (topics) topics.refreshCatalog()

    component Chip: Rectangle {
        id: chip
        property string label
        property bool selected: false
        property string symbol
        signal activated()
        signal clicked()

        onClicked: activated()
        activeFocusOnTab: true
        implicitWidth: chipRow.implicitWidth + 20
        implicitHeight: Math.max(30, chipRow.implicitHeight + 10)
        radius: height / 2
        color: selected ? IceColor.accentTint : IceColor.surface
        border.width: activeFocus ? 2 : 1
        border.color: activeFocus ? IceColor.accent : selected ? IceColor.chipBorder : IceColor.line
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.selectable: true
        Accessible.selected: selected
        IcePressable.returnKeys: true
        Keys.onSpacePressed: chip.clicked()

        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            IceSymbol {
                visible: chip.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: chip.symbol
                size: 14
                color: chip.selected ? IceColor.brandText : IceColor.ink
            }
            Text {
                text: chip.label
                textFormat: Text.PlainText
                font: IceTextStyle.meta
                color: chip.selected ? IceColor.brandText : IceColor.ink
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: chip.clicked()
        }
    }

    component FieldTitle: Text {
        textFormat: Text.PlainText
        font: IceTextStyle.smallEmphasis
        color: IceColor.ink
    }

    component Input: TextField {
        id: input
        property string label
        Layout.fillWidth: true
        implicitHeight: Math.max(38, contentHeight + 20)
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        font: IceTextStyle.small
        color: IceColor.ink
        placeholderTextColor: IceColor.muted
        Accessible.name: label
        background: Rectangle {
            radius: 13
            color: IceColor.field
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? IceColor.accent : IceColor.line
        }
    }

    component MultiInput: ScrollView {
        id: area
        property string label
        property alias text: textArea.text
        property alias textArea: textArea
        signal edited(string text)
        Layout.fillWidth: true
        Layout.preferredHeight: 76
        background: Rectangle {
            radius: 13
            color: IceColor.field
            border.width: textArea.activeFocus ? 2 : 1
            border.color: textArea.activeFocus ? IceColor.accent : IceColor.line
        }
        TextArea {
            id: textArea
            leftPadding: 12
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            wrapMode: TextEdit.Wrap
            font: IceTextStyle.small
            color: IceColor.ink
            background: null
            textFormat: TextEdit.PlainText
            Accessible.name: area.label
            // Tab moves on instead of typing a tab.
            KeyNavigation.priority: KeyNavigation.BeforeItem
            Keys.onTabPressed: event => {
                event.accepted = true
                root.moveFocus(true)
            }
            Keys.onBacktabPressed: event => {
                event.accepted = true
                root.moveFocus(false)
            }
            onTextChanged: if (activeFocus) area.edited(text)
        }
    }

    // Automatic context.
    Rectangle {
        Layout.fillWidth: true
        Layout.bottomMargin: 22
        implicitHeight: autoColumn.implicitHeight + 34
        radius: 17
        color: IceColor.surfaceSoft
        border.width: 1
        border.color: IceColor.line

        ColumnLayout {
            id: autoColumn
            x: 17
            y: 17
            width: parent.width - 34
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                FieldTitle {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: Texts.tr("desktop.context.autoOptimize")
                    elide: Text.ElideRight
                }
                Switch {
                    id: autoSwitch
                    AccessibilityID.id: "desktop.context.auto"
                    Accessible.name: Texts.tr("desktop.context.autoOptimize")
                    checked: draft.autoOptimize
                    onToggled: draft.autoOptimize = checked
                    padding: 0
                    implicitWidth: 40
                    implicitHeight: 24
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 24
                    Layout.alignment: Qt.AlignVCenter
                    contentItem: Item {}
                    indicator: Rectangle {
                        width: 40
                        height: 24
                        x: 0
                        y: 0
                        radius: 12
                        color: autoSwitch.checked ? IceColor.accent : IceColor.line
                        border.width: autoSwitch.activeFocus ? 2 : 0
                        border.color: IceColor.brandText
                        Rectangle {
                            x: autoSwitch.checked ? parent.width - width - 2 : 2
                            y: 2
                            width: 20
                            height: 20
                            radius: 10
                            color: IceColor.surface
                        }
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                text: Texts.tr("desktop.context.autoOptimizeHint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: IceTextStyle.small
                color: IceColor.muted
            }
        }
    }

    // Chips.
    Text {
        Layout.bottomMargin: 10
        text: Texts.tr("desktop.context.templates").toUpperCase()
        textFormat: Text.PlainText
        font: IceTextStyle.metaSmall
        color: IceColor.secondaryOnWhite
    }
    WrappingChips {
        id: chips
        objectName: "contextChips"
        Layout.fillWidth: true
        Layout.bottomMargin: 16
        spacing: 7

        Chip {
            AccessibilityID.id: "desktop.context.noneChip"
            label: Texts.tr("desktop.context.none")
            selected: draft.noneSelected
            onActivated: draft.selectNone()
        }
        Repeater {
            model: root.topics ? root.topics.builtinTopics : []
            Chip {
                required property var modelData
                AccessibilityID.id: "desktop.context.chip"
                label: modelData.name
                selected: draft.selectedId === modelData.id
                onActivated: draft.toggle(modelData.id)
            }
        }
        Repeater {
            model: root.topics ? root.topics.customTopics : []
            Chip {
                required property var modelData
                AccessibilityID.id: "desktop.context.chip"
                label: modelData.name
                selected: draft.selectedId === modelData.id
                onActivated: draft.toggle(modelData.id)
            }
        }
        Chip {
            AccessibilityID.id: "desktop.context.addTemplate"
            label: Texts.tr("desktop.context.addTemplate")
            symbol: "plus"
            onActivated: draft.startNewTemplate()
        }
    }

    // The form.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 7
                FieldTitle { text: Texts.tr("desktop.context.name") }
                Input {
                    id: nameInput
                    AccessibilityID.id: "desktop.context.name"
                    label: Texts.tr("desktop.context.name")
                    text: draft.name
                    onTextEdited: draft.name = text
                }
                Text {
                    Layout.fillWidth: true
                    visible: draft.saveError !== ""
                    AccessibilityID.id: "desktop.context.nameError"
                    text: draft.saveError !== "" ? Texts.tr(draft.saveError) : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: IceTextStyle.small
                    color: IceColor.danger
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                spacing: 7
                FieldTitle { text: Texts.tr("desktop.context.domain") }
                Input {
                    AccessibilityID.id: "desktop.context.domain"
                    label: Texts.tr("desktop.context.domain")
                    text: draft.domain
                    onTextEdited: draft.domain = text
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 7
            FieldTitle { text: Texts.tr("desktop.context.topic") }
            MultiInput {
                AccessibilityID.id: "desktop.context.topic"
                label: Texts.tr("desktop.context.topic")
                text: draft.topic
                onEdited: value => draft.topic = value
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 7
            FieldTitle { text: Texts.tr("desktop.context.terms") }
            MultiInput {
                id: termsInput
                AccessibilityID.id: "desktop.context.terms"
                label: Texts.tr("desktop.context.terms")
                text: draft.terms
                onEdited: value => draft.terms = value
            }
            Text {
                Layout.fillWidth: true
                text: Texts.tr("desktop.context.termsHint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: IceTextStyle.metaSmall
                color: IceColor.secondaryOnWhite
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 7
            FieldTitle { text: Texts.tr("desktop.context.speakers") }
            Input {
                AccessibilityID.id: "desktop.context.speakers"
                label: Texts.tr("desktop.context.speakers")
                placeholderText: Texts.tr("desktop.context.speakersPlaceholder")
                text: draft.speakers
                onTextEdited: draft.speakers = text
            }
        }
    }

    Text {
        Layout.fillWidth: true
        Layout.topMargin: 16
        text: Texts.tr("desktop.context.midSessionNote")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: IceTextStyle.small
        color: IceColor.muted
    }

    footer: RowLayout {
        width: parent ? parent.width : 0
        spacing: 12
        IceOutlineButton {
            Layout.fillWidth: false
            AccessibilityID.id: "desktop.context.saveTemplate"
            text: "+ " + Texts.tr("desktop.context.saveTemplate")
            Accessible.name: Texts.tr("desktop.context.saveTemplate")
            enabled: draft.canSaveTemplate
            onClicked: draft.saveTemplate()
        }
        Item { Layout.fillWidth: true }
        IceOutlineButton {
            Layout.fillWidth: false
            AccessibilityID.id: "desktop.context.cancel"
            text: Texts.tr("desktop.context.cancel")
            onClicked: root.closed()
        }
        IcePrimaryButton {
            Layout.fillWidth: false
            AccessibilityID.id: "desktop.context.apply"
            text: "✓ " + Texts.tr("desktop.context.apply")
            Accessible.name: Texts.tr("desktop.context.apply")
            onClicked: {
                draft.apply()
                root.closed()
            }
        }
    }
}
