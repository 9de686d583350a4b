import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Assistant

// The form that adds a fast action or edits one: name, icon and prompt, the placeholders a prompt
// may hold, and Cancel / Save. It keeps both texts within their caps while the user types, enables
// Save once both hold something, and hands the finished action on; what is stored, and whether the
// dialog closes, is decided by whoever shows it. Escape cancels; Return never saves.
FocusScope {
    id: root

    // The action being edited ({id, icon, name, prompt, enabled, libraryId}); null when adding.
    property var original: null
    // The name the page shows for `original`; empty when adding.
    property string displayName

    signal cancelRequested()
    signal saveRequested(var action)

    readonly property bool isEditing: original !== null && original !== undefined
    property string icon: FastActionViewRules.newActionIcon
    readonly property alias name: nameField.text
    readonly property alias prompt: promptField.text
    readonly property bool canSave: FastActionViewRules.canSave(name, prompt)
    readonly property alias nameField: nameField
    readonly property alias promptField: promptField
    readonly property alias iconPicker: picker
    readonly property alias cancelButton: cancelButton
    readonly property alias saveButton: saveButton

    // Set once the fields hold their first texts; the caps apply to what the user changes after.
    property bool _ready: false
    // The user changed something; from then on a late change of `original` leaves the form alone.
    property bool _touched: false

    function save() {
        const action = FastActionViewRules.edited(original, displayName, name, icon, prompt)
        if (action)
            root.saveRequested(action)
    }
    // Cuts a field's text to its cap while keeping the caret where it was, or at the new end.
    function _cap(field, limit) {
        if (!_ready)
            return
        _touched = true
        if (field.length <= limit)
            return
        const caret = field.cursorPosition
        field.text = limit === FastActionViewRules.nameLimit ? FastActionViewRules.capName(field.text)
                                                             : FastActionViewRules.capPrompt(field.text)
        field.cursorPosition = Math.min(caret, field.length)
    }

    implicitWidth: 460
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.Dialog
    Accessible.name: title.text

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        root.cancelRequested()
    }

    // The form's first values. The two inputs may arrive one after the other (as bindings do),
    // so they are taken again until the user has changed something.
    function _start() {
        const editing = original !== null && original !== undefined
        _ready = false
        nameField.text = editing ? displayName : ""
        promptField.text = editing ? original.prompt : ""
        icon = editing ? original.icon : FastActionViewRules.newActionIcon
        _ready = true
    }
    Component.onCompleted: _start()
    onOriginalChanged: if (_ready && !_touched) _start()
    onDisplayNameChanged: if (_ready && !_touched) _start()

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: contentHeight > height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        C.ScrollBar.vertical: C.ScrollBar { policy: flick.interactive ? C.ScrollBar.AlwaysOn : C.ScrollBar.AlwaysOff }

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 0

            Text {
                id: title
                objectName: "editorTitle"
                Layout.fillWidth: true
                text: Texts.tr(root.isEditing ? "desktop.ai.editor.edit" : "desktop.ai.editor.add")
                textFormat: Text.PlainText
                font: IceTextStyle.dialogTitle
                color: IceColor.ink
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: Texts.tr("desktop.ai.editor.description")
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.muted
                wrapMode: Text.Wrap
            }

            Text {
                Layout.topMargin: 18
                Layout.bottomMargin: 7
                text: Texts.tr("desktop.ai.editor.name")
                textFormat: Text.PlainText
                font: IceTextStyle.smallEmphasis
                color: IceColor.ink
                Accessible.ignored: true
            }
            Rectangle {
                objectName: "nameBox"
                Layout.fillWidth: true
                implicitHeight: Math.max(22, nameField.implicitHeight) + 20
                radius: 13
                color: IceColor.field
                border.color: nameField.activeFocus ? IceColor.accent : IceColor.line
                border.width: 1

                T.TextField {
                    id: nameField
                    anchors.fill: parent
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    bottomPadding: 10
                    font: IceTextStyle.small
                    color: IceColor.ink
                    selectByMouse: true
                    selectionColor: IceColor.withOpacity(IceColor.accent, 0.25)
                    selectedTextColor: IceColor.ink
                    verticalAlignment: TextInput.AlignVCenter
                    Accessible.name: Texts.tr("desktop.ai.editor.name")
                    AccessibilityID.id: "desktop.ai.editor.name"
                    onTextChanged: root._cap(nameField, FastActionViewRules.nameLimit)
                }
                IceFocusRing {
                    shown: nameField.activeFocus && nameField.focusReason !== Qt.MouseFocusReason
                    shapeRadius: 13
                }
            }

            Text {
                Layout.topMargin: 18
                Layout.bottomMargin: 7
                text: Texts.tr("desktop.ai.editor.icon")
                textFormat: Text.PlainText
                font: IceTextStyle.smallEmphasis
                color: IceColor.ink
                Accessible.ignored: true
            }
            FastActionIconPicker {
                id: picker
                Layout.fillWidth: true
                selection: root.icon
                onPicked: (key) => {
                    root._touched = true
                    root.icon = key
                }
            }

            Text {
                Layout.topMargin: 18
                Layout.bottomMargin: 7
                text: Texts.tr("desktop.ai.editor.prompt")
                textFormat: Text.PlainText
                font: IceTextStyle.smallEmphasis
                color: IceColor.ink
                Accessible.ignored: true
            }
            Rectangle {
                id: promptBox
                objectName: "promptBox"
                readonly property real lineHeight: promptMetrics.height
                readonly property real shownHeight: Math.min(Math.max(promptField.contentHeight, lineHeight * 4),
                                                             lineHeight * 8)
                Layout.fillWidth: true
                implicitHeight: Math.max(76, shownHeight + 20)
                radius: 13
                color: IceColor.field
                border.color: promptField.activeFocus ? IceColor.accent : IceColor.line
                border.width: 1

                FontMetrics {
                    id: promptMetrics
                    font: IceTextStyle.small
                }

                Flickable {
                    id: promptFlick
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 10
                    anchors.bottomMargin: 10
                    contentWidth: width
                    contentHeight: promptField.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height

                    T.TextArea {
                        id: promptField
                        width: promptFlick.width
                        // The template's implicit height stays one line: the field is as tall as
                        // its laid-out text, and the flickable scrolls it.
                        height: Math.max(promptFlick.height, contentHeight + topPadding + bottomPadding)
                        padding: 0
                        font: IceTextStyle.small
                        color: IceColor.ink
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        selectionColor: IceColor.withOpacity(IceColor.accent, 0.25)
                        selectedTextColor: IceColor.ink
                        verticalAlignment: TextEdit.AlignTop
                        Accessible.name: Texts.tr("desktop.ai.editor.prompt")
                        Accessible.description: Texts.tr("desktop.ai.tokenHint")
                        AccessibilityID.id: "desktop.ai.editor.prompt"
                        onTextChanged: root._cap(promptField, FastActionViewRules.promptLimit)
                        onCursorRectangleChanged: {
                            const r = cursorRectangle
                            if (r.y < promptFlick.contentY)
                                promptFlick.contentY = r.y
                            else if (r.y + r.height > promptFlick.contentY + promptFlick.height)
                                promptFlick.contentY = r.y + r.height - promptFlick.height
                        }
                    }
                }
                IceFocusRing {
                    shown: promptField.activeFocus && promptField.focusReason !== Qt.MouseFocusReason
                    shapeRadius: 13
                }
            }

            RowLayout {
                objectName: "placeholderRow"
                Layout.topMargin: 6
                spacing: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: Texts.tr("desktop.ai.tokenHint")

                Repeater {
                    model: FastActionViewRules.placeholders
                    Rectangle {
                        required property string modelData
                        implicitWidth: chipText.implicitWidth + 18
                        implicitHeight: chipText.implicitHeight + 6
                        radius: height / 2
                        color: IceColor.accentTint
                        border.color: IceColor.line
                        border.width: 1
                        Accessible.ignored: true
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: parent.modelData
                            textFormat: Text.PlainText
                            font: IceTextStyle.metaSmall
                            color: IceColor.brandText
                        }
                    }
                }
            }

            RowLayout {
                objectName: "editorButtons"
                Layout.fillWidth: true
                Layout.topMargin: 20
                spacing: 8
                Item { Layout.fillWidth: true }
                FastActionLabelButton {
                    id: cancelButton
                    text: Texts.tr("common.cancel")
                    focusPolicy: Qt.StrongFocus
                    onClicked: root.cancelRequested()
                }
                FastActionLabelButton {
                    id: saveButton
                    primary: true
                    symbol: "checkmark"
                    text: Texts.tr("desktop.ai.editor.save")
                    enabled: root.canSave
                    focusPolicy: Qt.StrongFocus
                    AccessibilityID.id: "desktop.ai.editor.save"
                    onClicked: root.save()
                }
            }
        }
    }
}
