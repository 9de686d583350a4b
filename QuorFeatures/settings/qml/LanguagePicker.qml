import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Settings

// The modal language picker: title and close button, a search field, then the automatic row,
// the recent languages while nothing is searched, and every matching language. Choosing a row
// reports it and closes the picker.
Rectangle {
    id: root

    property alias recent: pickerModel.recent
    property alias catalog: pickerModel.catalog
    // "auto", a language code, or empty for no choice.
    property alias selected: pickerModel.selected
    property alias disabled: pickerModel.disabled
    property alias includesAuto: pickerModel.includesAuto
    // Anything with text(key); keys are shown as they are without one.
    readonly property alias model: pickerModel

    // "auto" or a language code.
    signal languageChosen(string choice)
    signal dismissed()

    color: IceColor.surfaceSoft
    implicitWidth: 420
    implicitHeight: 560

    LanguagePickerModel {
        id: pickerModel
        query: search.text
        autoTitle: Texts.tr("languages.auto")
        onChosen: choice => {
            root.languageChosen(choice)
            root.dismissed()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            Text {
                objectName: "pickerTitle"
                text: Texts.tr("languages.choose")
                textFormat: Text.PlainText
                font: IceTextStyle.sheetTitle
                color: IceColor.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 12
            }
            IceIconButton {
                objectName: "closeButton"
                systemImage: "xmark"
                accessibilityLabel: Texts.tr("common.close")
                diameter: 32
                onClicked: root.dismissed()
            }
        }

        IceSearchField {
            id: search
            objectName: "searchField"
            prompt: Texts.tr("languages.search")
            AccessibilityID.id: "languages.search"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            // Down leaves the query for the list, on its first row.
            Keys.onDownPressed: (event) => {
                const first = rowsRepeater.count > 0 ? rowsRepeater.itemAt(0) : null
                if (!first)
                    return
                list.contentY = list.originY - list.topMargin
                first.row.forceActiveFocus(Qt.TabFocusReason)
            }
        }

        Flickable {
            id: list
            objectName: "languageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight
            // Room for the focus rings of the first and last rows, which the clip would cut.
            topMargin: IceMetrics.focusRingOffset + IceMetrics.focusRingWidth
            bottomMargin: topMargin

            ColumnLayout {
                id: rows
                width: list.width
                spacing: 0

                Repeater {
                    id: rowsRepeater
                    model: pickerModel.rows

                    delegate: ColumnLayout {
                        required property var modelData
                        required property int index
                        readonly property alias row: selectableRow
                        readonly property bool startsRecent: modelData.kind === "recent"
                            && (index === 0 || pickerModel.rows[index - 1].kind !== "recent")
                        readonly property bool startsAll: modelData.kind === "language"
                            && index > 0 && pickerModel.rows[index - 1].kind !== "language"

                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        spacing: 0

                        Text {
                            visible: startsRecent
                            objectName: startsRecent ? "recentHeader" : ""
                            text: Texts.tr("languages.recent")
                            textFormat: Text.PlainText
                            font: IceTextStyle.smallEmphasis
                            color: IceColor.muted
                            Layout.topMargin: 8
                        }
                        Item {
                            visible: startsAll
                            implicitHeight: 12
                        }
                        IceSelectableRow {
                            id: selectableRow
                            objectName: modelData.identifier
                            AccessibilityID.id: modelData.identifier
                            title: modelData.title
                            subtitle: modelData.subtitle
                            isSelected: modelData.isSelected
                            isDisabled: modelData.isDisabled
                            onClicked: pickerModel.choose(modelData.code)
                        }
                    }
                }

                Text {
                    objectName: "noResults"
                    visible: !pickerModel.hasResults
                    text: Texts.tr("languages.noResults")
                    textFormat: Text.PlainText
                    font: IceTextStyle.body
                    color: IceColor.muted
                    Layout.margins: 16
                }
            }
        }
    }
}
