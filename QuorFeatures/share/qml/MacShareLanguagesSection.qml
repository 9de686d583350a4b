import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Share

// The share sheet's viewer languages: the default language, the extra ones with their viewers,
// adding through a searchable picker, removing, and applying the edited list. Every decision is
// the share model's; this only shows its state and sends it the user's actions.
ColumnLayout {
    id: root

    required property ShareModel share
    required property ShareTexts texts
    // Stands in for the default language until the share's status is loaded.
    property string pairTarget: "en"
    // The sheet's copied confirmation holds Return while it shows.
    property bool isCopied: false
    // Named in every text's lookup, so the texts follow a change of language.
    // Empty until the share texts have their localizer, as the sheet's.
    readonly property string language: root.texts && root.texts.localizer ? Texts.language : ""
    // Whether Return applies.
    readonly property bool applyHoldsReturn: share.canApply && !share.hasRemovalWarning && !isCopied
    readonly property var rows: share.languagesLoaded ? share.languageRows
        : [{ code: pairTarget, isDefault: true, viewers: "unknown", count: 0 }]
    readonly property string errorText: texts.error(share.languagesError, share.maxLanguages, language)
    readonly property alias picker: picker
    readonly property alias addRow: addRow
    readonly property alias applyButton: applyButton

    // Sent just before an action of the user here may change the section's height: a row
    // removed or added, an apply that may fail.
    signal editing()

    visible: share.languagesVisible
    spacing: 0
    AccessibilityID.id: "share.languages"

    // A new failure is spoken once; clearing it says nothing.
    property string _lastError: ""
    onErrorTextChanged: {
        if (errorText !== "" && errorText !== _lastError)
            Announcer.announce(errorBox, errorText)
        _lastError = errorText
    }

    Text {
        Layout.fillWidth: true
        text: Texts.trIn(root.language, "shareLanguages.title")
        textFormat: Text.PlainText
        font: IceTextStyle.smallEmphasis
        color: IceColor.ink
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 6
        implicitHeight: card.implicitHeight
        radius: 13
        color: IceColor.surfaceSoft

        ColumnLayout {
            id: card
            width: parent.width
            spacing: 0

            Repeater {
                model: root.rows
                delegate: ColumnLayout {
                    id: row
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0

                    Rectangle {
                        visible: row.index > 0
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: IceColor.lineSoft
                        Accessible.ignored: true
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.minimumHeight: 34
                        spacing: 0

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            AccessibilityID.id: "share.languages.row." + row.modelData.code
                            Accessible.role: Accessible.StaticText
                            Accessible.name: root.texts.rowLabel(row.modelData, root.language)

                            Text {
                                Layout.maximumWidth: 200
                                text: root.texts.name(row.modelData.code, root.language)
                                textFormat: Text.PlainText
                                font: IceTextStyle.languageValue
                                color: IceColor.ink
                                elide: Text.ElideRight
                                Accessible.ignored: true
                            }
                            Text {
                                Layout.fillWidth: true
                                readonly property bool watched: row.modelData.viewers === "count"
                                                                && row.modelData.count > 0
                                text: root.texts.viewers(row.modelData.viewers, row.modelData.count,
                                                         root.language)
                                textFormat: Text.PlainText
                                font.pixelSize: IceTextStyle.small.pixelSize
                                font.family: IceTextStyle.small.family
                                font.weight: watched ? Font.DemiBold : Font.Normal
                                color: watched ? IceColor.brandText : IceColor.muted
                                elide: Text.ElideRight
                                Accessible.ignored: true
                            }
                        }

                        Rectangle {
                            visible: row.modelData.isDefault
                            Layout.rightMargin: 12
                            implicitWidth: defaultMark.implicitWidth + 14
                            implicitHeight: 20
                            radius: 10
                            color: IceColor.accentTint
                            Accessible.ignored: true
                            Text {
                                id: defaultMark
                                anchors.centerIn: parent
                                text: Texts.trIn(root.language, "shareLanguages.default")
                                textFormat: Text.PlainText
                                font: IceTextStyle.metaSmall
                                color: IceColor.brandText
                            }
                        }

                        C.AbstractButton {
                            id: removeButton
                            visible: !row.modelData.isDefault
                            implicitWidth: 34
                            implicitHeight: 34
                            activeFocusOnTab: true
                            Accessible.role: Accessible.Button
                            Accessible.name: Texts.trIn(root.language, "shareLanguages.remove %@",
                                                        [root.texts.name(row.modelData.code,
                                                                         root.language)])
                            AccessibilityID.id: "share.languages.remove." + row.modelData.code
                            onClicked: {
                                root.editing()
                                root.share.removeLanguage(row.modelData.code)
                            }
                            contentItem: IceSymbol {
                                name: "xmark"
                                size: 13
                                color: IceColor.muted
                            }
                            background: Item {
                                IceFocusRing {
                                    target: parent
                                    shown: removeButton.visualFocus
                                    shapeRadius: 8
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                visible: !root.share.languagesLoaded
                Layout.fillWidth: true
                implicitHeight: 1
                color: IceColor.lineSoft
                Accessible.ignored: true
            }
            RowLayout {
                visible: !root.share.languagesLoaded
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.minimumHeight: 34
                spacing: 8
                AccessibilityID.id: "share.languages.loading"
                Accessible.role: Accessible.StaticText
                Accessible.name: Texts.trIn(root.language, "shareLanguages.loading")
                IceSpinner {
                    implicitWidth: 14
                    implicitHeight: 14
                    color: IceColor.muted
                    Accessible.ignored: true
                }
                Text {
                    Layout.fillWidth: true
                    text: Texts.trIn(root.language, "shareLanguages.loading")
                    textFormat: Text.PlainText
                    font: IceTextStyle.small
                    color: IceColor.muted
                    Accessible.ignored: true
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: IceColor.lineSoft
                Accessible.ignored: true
            }
            C.AbstractButton {
                id: addRow
                Layout.fillWidth: true
                leftPadding: 12
                rightPadding: 12
                implicitHeight: 34
                enabled: root.share.canAdd
                opacity: enabled ? 1 : 0.6
                activeFocusOnTab: true
                text: root.share.isAtMax ? root.texts.atMax(root.share.maxLanguages, root.language)
                                         : Texts.trIn(root.language, "shareLanguages.add")
                AccessibilityID.id: "share.languages.add"
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: picker.open()
                contentItem: RowLayout {
                    spacing: 8
                    IceSymbol {
                        name: "plus"
                        size: 13
                        color: addRow.enabled ? IceColor.accent : IceColor.muted
                    }
                    Text {
                        Layout.fillWidth: true
                        text: addRow.text
                        textFormat: Text.PlainText
                        font.pixelSize: IceTextStyle.small.pixelSize
                        font.family: IceTextStyle.small.family
                        font.weight: Font.DemiBold
                        color: addRow.enabled ? IceColor.accent : IceColor.muted
                        elide: Text.ElideRight
                    }
                }
                background: Item {
                    IceFocusRing {
                        target: parent
                        shown: addRow.visualFocus
                        shapeRadius: 8
                    }
                }

                // A dialog so that a screen reader hears what it is for; no drawn header.
                C.Dialog {
                    id: picker
                    title: Texts.trIn(root.language, "languages.choose")
                    header: null
                    footer: null
                    y: -height - 6
                    width: 300
                    height: 320
                    padding: 0
                    modal: false
                    focus: true
                    closePolicy: C.Popup.CloseOnEscape | C.Popup.CloseOnPressOutside
                    // Runs here, not in the row: the addition rebuilds the list, the row with it.
                    function choose(code) {
                        root.editing()
                        root.share.addLanguage(code)
                        close()
                    }
                    function chooseOnlyMatch() {
                        if (candidates.count === 1)
                            choose(candidates.model[0].code)
                    }
                    onOpened: search.input.forceActiveFocus(Qt.TabFocusReason)
                    onClosed: {
                        search.text = ""
                        addRow.forceActiveFocus(Qt.TabFocusReason)
                    }
                    background: Rectangle {
                        color: IceColor.surfaceSoft
                        radius: 10
                        border.color: IceColor.line
                    }
                    contentItem: ColumnLayout {
                        spacing: 0
                        IceSearchField {
                            id: search
                            Layout.fillWidth: true
                            Layout.margins: 10
                            prompt: Texts.trIn(root.language, "languages.search")
                            AccessibilityID.id: "languages.search"
                            // Down leaves the query for the list, on its first row.
                            Keys.onDownPressed: (event) => candidates.focusRow(0)
                            // The one language left by the query is chosen as a click would.
                            Keys.onReturnPressed: (event) => picker.chooseOnlyMatch()
                            Keys.onEnterPressed: (event) => picker.chooseOnlyMatch()
                        }
                        ListView {
                            id: candidates
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            clip: true
                            // Room for the first and last rows' focus rings, which the clip would cut.
                            topMargin: IceMetrics.focusRingOffset + IceMetrics.focusRingWidth
                            bottomMargin: topMargin
                            // The rows move the keyboard themselves, drawn as the keyboard's:
                            // the list's own Up and Down would hand it on unseen.
                            keyNavigationEnabled: false
                            // The row at the index takes the keyboard, scrolled wholly into
                            // view with its ring; above the first row is the query, and the
                            // last row stays past the end.
                            function focusRow(wanted) {
                                if (wanted < 0) {
                                    search.input.forceActiveFocus(Qt.BacktabFocusReason)
                                    return
                                }
                                const index = Math.min(wanted, count - 1)
                                if (index < 0)
                                    return
                                positionViewAtIndex(index, ListView.Contain)
                                const row = itemAtIndex(index)
                                if (!row)
                                    return
                                if (row.y - topMargin < contentY)
                                    contentY = row.y - topMargin
                                else if (row.y + row.height + bottomMargin > contentY + height)
                                    contentY = row.y + row.height + bottomMargin - height
                                row.forceActiveFocus(Qt.TabFocusReason)
                            }
                            model: picker.visible ? root.texts.candidates(root.share.pickerExcluded,
                                                                          search.text, root.language) : []
                            delegate: IceSelectableRow {
                                required property var modelData
                                required property int index
                                // Inset from the popover's edges, with room for the ring
                                // that the list's clip would cut.
                                x: 10
                                width: ListView.view.width - 20
                                leftPadding: 8
                                rightPadding: 8
                                title: modelData.title
                                subtitle: modelData.subtitle === "" ? null : modelData.subtitle
                                AccessibilityID.id: "languages.row." + modelData.code
                                onClicked: picker.choose(modelData.code)
                                Keys.onUpPressed: (event) => candidates.focusRow(index - 1)
                                Keys.onDownPressed: (event) => candidates.focusRow(index + 1)
                            }
                            Text {
                                visible: candidates.count === 0
                                anchors.centerIn: parent
                                text: Texts.trIn(root.language, "languages.noResults")
                                textFormat: Text.PlainText
                                font: IceTextStyle.small
                                color: IceColor.muted
                                AccessibilityID.id: "languages.noResults"
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: errorBox
        visible: root.errorText !== ""
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: errorRow.implicitHeight + 20
        radius: 13
        color: IceColor.surfaceSoft
        AccessibilityID.id: "share.languages.error"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.errorText

        RowLayout {
            id: errorRow
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 8
            IceSymbol {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.triangle"
                size: 15
                color: IceColor.danger
            }
            Text {
                Layout.fillWidth: true
                text: root.errorText
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.ink
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
        }
    }

    IcePrimaryButton {
        id: applyButton
        Layout.topMargin: 10
        Layout.fillWidth: true
        isLoading: root.share.isApplying
        enabled: root.share.canApply
        text: Texts.trIn(root.language, root.share.isApplying ? "shareLanguages.applying"
                                                              : "shareLanguages.apply")
        Accessible.name: text
        AccessibilityID.id: "share.languages.apply"
        onClicked: {
            root.editing()
            root.share.applyLanguages()
        }
    }
}
