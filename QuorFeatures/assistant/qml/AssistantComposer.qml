import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Assistant

// The card at the foot of the assistant panel: a growing text field bound to the chat model's
// draft, the model picker, and the send button that turns into a stop button while an answer
// streams. Return sends, Shift and Return break the line; Tab (and Ctrl+Tab) moves on to the
// model picker and the button, Shift+Tab back, as from any other control. The composer
// keeps no state: the chat model holds the draft, the settings the model, the panel the focus
// line and the panel view the keyboard focus.
Item {
    id: root

    // Its `account.hasPendingDeletion` and `startSend()` (the send with the panel's focus line
    // followed by the account check).
    required property AssistantPanelModel panel
    // The panel's chat: `draft`, `canSend`, `streamingConversationID`, `modelChoice`,
    // `startStop()` and `selectModel(id)`.
    required property AssistantChatModel chat
    // The panel view's keyboard-focus target: "composer", "send", or "" for neither.
    property string focusField: ""
    // The model identifiers the picker offers, in order; may be empty.
    property var availableModels: []

    readonly property bool pendingDeletion: !!(panel && panel.account
                                               && panel.account.hasPendingDeletion)
    readonly property string draft: chat && chat.draft ? chat.draft : ""
    readonly property bool streams: !!(chat && !chat.canSend && chat.streamingConversationID)
    readonly property bool canSubmit: !pendingDeletion && !!(chat && chat.canSend)
                                      && AssistantComposerRules.hasText(draft)
    readonly property string modelChoice: chat && chat.modelChoice ? String(chat.modelChoice) : ""
    readonly property var modelOptions: AssistantComposerRules.modelOptions(availableModels || [],
                                                                            modelChoice)
    readonly property alias textField: textField
    readonly property alias sendButton: sendButton
    readonly property alias modelPicker: modelPicker
    readonly property real lineHeight: Math.ceil(lineMetrics.lineSpacing)

    function submit() {
        if (!canSubmit || !panel)
            return
        // The panel refuses again while the account's deletion is pending, sends with its focus
        // line and then checks the account; it clears neither the draft nor the focus line.
        panel.startSend()
    }

    function stop() {
        if (chat && chat.streamingConversationID)
            chat.startStop()
    }

    function selectModel(id) {
        if (chat)
            chat.selectModel(id)
    }

    function handleKey(event) {
        // The field would type a tab; it leaves instead, to what the window's Tab order holds
        // next (the model picker, then the send button when it can take the keyboard).
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            event.accepted = true
            const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
            const next = textField.nextItemInFocusChain(forward)
            if (next && next !== textField)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            return
        }
        if (event.isAutoRepeat)
            return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (event.modifiers & Qt.ShiftModifier)
                chat.draft = root.draft + "\n"
            else
                submit()
        }
    }

    function takeFocus() {
        if (focusField === "composer")
            textField.forceActiveFocus(Qt.TabFocusReason)
        else if (focusField === "send" && sendButton.enabled)
            sendButton.forceActiveFocus(Qt.TabFocusReason)
    }

    onFocusFieldChanged: takeFocus()

    // Ctrl+Tab leaves the model picker and the button as it leaves the field: the keys of the
    // composer's controls that they do not take come up here.
    Keys.onPressed: (event) => {
        if ((event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
                || !(event.modifiers & Qt.ControlModifier))
            return
        const from = Window.activeFocusItem
        if (!from)
            return
        event.accepted = true
        const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
        const next = from.nextItemInFocusChain(forward)
        if (next && next !== from)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    implicitWidth: 360
    implicitHeight: card.implicitHeight
    enabled: !pendingDeletion
    opacity: pendingDeletion ? 0.6 : 1

    FontMetrics {
        id: lineMetrics
        font: IceTextStyle.small
    }

    // A draft over the cap, from typing or pasting, is cut at once.
    Connections {
        target: root.chat
        ignoreUnknownSignals: true
        function onDraftChanged() {
            const capped = AssistantComposerRules.capDraft(root.draft)
            if (capped !== root.draft)
                root.chat.draft = capped
        }
    }

    Rectangle {
        id: card
        objectName: "composerCard"
        x: 20
        width: Math.max(0, root.width - 40)
        implicitHeight: stack.implicitHeight + 30
        height: implicitHeight
        radius: 20
        color: IceColor.surface
        border.width: 1
        // As the text fields do: the accent line while the field has the keys.
        border.color: textField.activeFocus ? IceColor.accent : IceColor.micBorder

        ColumnLayout {
            id: stack
            anchors.fill: parent
            anchors.margins: 15
            spacing: 0

            Basic.ScrollView {
                id: fieldScroll
                objectName: "fieldScroll"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(
                    60, Math.min(6, Math.max(1, textField.lineCount)) * root.lineHeight
                        + textField.topPadding + textField.bottomPadding)
                clip: true

                Basic.TextArea {
                    id: textField
                    text: root.draft
                    placeholderText: Texts.tr("desktop.assistant.placeholder")
                    placeholderTextColor: IceColor.muted
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font: IceTextStyle.small
                    color: IceColor.ink
                    selectionColor: IceColor.accentTint
                    selectedTextColor: IceColor.ink
                    verticalAlignment: TextEdit.AlignTop
                    padding: 0
                    background: null
                    Accessible.name: root.pendingDeletion ? Texts.tr("desktop.assistant.composerLocked")
                                                          : Texts.tr("desktop.assistant.ask")
                    AccessibilityID.id: AccessibilityIDs.desktop.assistantComposer

                    onTextChanged: {
                        if (!root.chat)
                            return
                        if (text !== root.draft)
                            root.chat.draft = text
                        else
                            // The draft was written for the user (a hint, a transcript line, a
                            // line break, the cap): the caret goes to its end, where the user
                            // goes on writing, not back to its start.
                            cursorPosition = length
                    }
                    onActiveFocusChanged: {
                        if (activeFocus)
                            root.focusField = "composer"
                        else if (root.focusField === "composer")
                            root.focusField = ""
                    }
                    Keys.onPressed: (event) => root.handleKey(event)
                }
            }

            RowLayout {
                id: bar
                objectName: "composerBar"
                Layout.fillWidth: true
                Layout.topMargin: 12
                spacing: 8

                IceSelect {
                    id: modelPicker
                    Layout.maximumWidth: 210
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    label: Texts.tr("desktop.assistant.model")
                    selectedID: root.modelChoice !== "" ? root.modelChoice
                                                        : AssistantComposerRules.noModel
                    options: root.modelOptions
                    size: "compact"
                    textStyle: IceTextStyle.meta
                    identifier: AccessibilityIDs.desktop.assistantModel
                    fillsWidth: false
                    onSelected: (id) => root.selectModel(id)
                }
                // The composer stands at the panel's foot, where a menu opened below the picker
                // would be pushed back over it: it opens above, clear of the face.
                Binding {
                    target: modelPicker.menu
                    property: "y"
                    value: -modelPicker.menu.height - 4
                }

                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }

                // One button in both roles, so keyboard focus stays on it when an answer starts
                // or ends streaming.
                T.AbstractButton {
                    id: sendButton
                    readonly property bool isStop: root.streams
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: 31
                    implicitHeight: 31
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    enabled: isStop || root.canSubmit
                    Accessible.role: Accessible.Button
                    Accessible.name: isStop ? Texts.tr("desktop.assistant.stop")
                                            : Texts.tr("desktop.assistant.send")
                    AccessibilityID.id: isStop ? AccessibilityIDs.desktop.assistantStop
                                               : AccessibilityIDs.desktop.assistantSend
                    onClicked: isStop ? root.stop() : root.submit()
                    IcePressable.returnKeys: true
                    onActiveFocusChanged: {
                        if (activeFocus)
                            root.focusField = "send"
                        else if (root.focusField === "send")
                            root.focusField = ""
                    }
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Space) {
                            event.accepted = true
                            if (!event.isAutoRepeat)
                                sendButton.clicked()
                        }
                    }
                    Keys.onReleased: (event) => {
                        if (event.key === Qt.Key_Space)
                            event.accepted = true
                    }

                    background: Rectangle {
                        objectName: "sendShape"
                        radius: 12
                        color: sendButton.isStop || root.canSubmit ? IceColor.accent : IceColor.line

                        IceFocusRing {
                            shown: sendButton.visualFocus
                            shapeRadius: 12
                        }
                    }

                    contentItem: Item {
                        IceSymbol {
                            objectName: "sendGlyph"
                            visible: !sendButton.isStop
                            anchors.centerIn: parent
                            name: "arrow.right"
                            size: 14
                            color: IceColor.surface
                        }

                        Rectangle {
                            objectName: "stopGlyph"
                            visible: sendButton.isStop
                            anchors.centerIn: parent
                            width: 10
                            height: 10
                            radius: 3
                            color: IceColor.surface
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
