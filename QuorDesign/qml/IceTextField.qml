import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// The single-line input of the account screens: optional leading symbol, secure entry with a
// reveal button, a border for focus and error, and the error message under the box.
ColumnLayout {
    id: root

    property string placeholder
    property alias text: input.text
    property var systemImage: null
    // "password", "name", "email" or "keyword"
    property string kind: "name"
    // The screen's focus state, shared by its fields, and the value that stands for this field.
    property IceFocusState focusState: null
    property var field: null
    property var error: null
    property var showPasswordLabel: null
    property var hidePasswordLabel: null
    property var fieldIdentifier: null
    property var errorIdentifier: null
    property var revealIdentifier: null

    property bool isRevealed: false

    readonly property alias input: input
    readonly property alias box: box
    readonly property alias revealButton: reveal
    readonly property alias errorLabel: errorText
    readonly property bool hasError: error !== null && error !== undefined
    readonly property bool isPassword: kind === "password"
    readonly property bool showsReveal: isPassword && showPasswordLabel !== null && showPasswordLabel !== undefined
                                        && hidePasswordLabel !== null && hidePasswordLabel !== undefined
    readonly property bool isFocused: focusState !== null && field !== null && focusState.current === field
    readonly property color borderColor: hasError ? IceColor.errorBorder
                                       : isFocused || input.activeFocus ? IceColor.accent : IceColor.line

    spacing: 8
    Layout.fillWidth: true

    onIsFocusedChanged: {
        if (isFocused && !input.activeFocus)
            input.forceActiveFocus()
        else if (!isFocused && input.activeFocus)
            input.focus = false
    }
    Component.onCompleted: if (isFocused) input.forceActiveFocus()

    Rectangle {
        id: box
        objectName: "fieldBox"
        Layout.fillWidth: true
        implicitWidth: row.implicitWidth + 26
        implicitHeight: Math.max(48, row.implicitHeight)
        radius: IceRadius.field
        color: IceColor.field
        border.color: root.borderColor
        border.width: 1

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 13
            anchors.rightMargin: 13
            spacing: 11

            IceSymbol {
                objectName: "fieldIcon"
                visible: root.systemImage !== null && root.systemImage !== undefined
                name: root.systemImage ?? ""
                size: 16
                color: IceColor.fieldIcon
            }

            T.TextField {
                id: input
                Layout.fillWidth: true
                padding: 0
                implicitWidth: Math.max(120, placeholderLabel.implicitWidth)
                implicitHeight: Math.max(contentHeight, placeholderLabel.implicitHeight)
                font: IceTextStyle.body
                color: IceColor.ink
                echoMode: root.isPassword && !root.isRevealed ? TextInput.Password : TextInput.Normal
                inputMethodHints: root.kind === "email" ? Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                                : root.isPassword ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                : Qt.ImhNone
                placeholderText: root.placeholder
                placeholderTextColor: IceColor.secondaryOnWhite
                selectByMouse: true
                selectionColor: IceColor.withOpacity(IceColor.accent, 0.25)
                selectedTextColor: IceColor.ink
                verticalAlignment: TextInput.AlignVCenter
                // Qt hides the name of a password edit (it reports it empty so that nothing of the
                // field is read out); its description carries the same label. The error under the
                // box is said with the field, a full stop between the two unless the error ends
                // its own sentence.
                Accessible.name: root.placeholder
                Accessible.description: {
                    const parts = [root.hasError ? root.error : "", root.isPassword ? root.placeholder : ""]
                                  .filter(part => part.length > 0)
                    return parts.map((part, i) => i < parts.length - 1 && !/[.!?…]$/.test(part)
                                                  ? part + "." : part).join(" ")
                }
                AccessibilityID.id: root.fieldIdentifier ?? ""

                onActiveFocusChanged: {
                    if (!root.focusState || root.field === null)
                        return
                    if (activeFocus) {
                        if (root.focusState.current !== root.field)
                            root.focusState.current = root.field
                    } else if (root.focusState.current === root.field) {
                        root.focusState.current = null
                    }
                }

                Text {
                    id: placeholderLabel
                    anchors.fill: parent
                    text: input.placeholderText
                    textFormat: Text.PlainText
                    font: input.font
                    color: input.placeholderTextColor
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    visible: input.length === 0 && !input.preeditText
                }
            }

            IceIconButton {
                id: reveal
                visible: root.showsReveal
                systemImage: root.isRevealed ? "eye.slash" : "eye"
                accessibilityLabel: (root.isRevealed ? root.hidePasswordLabel : root.showPasswordLabel) ?? ""
                diameter: 32
                style: "surface"
                AccessibilityID.id: root.revealIdentifier ?? ""
                onClicked: root.isRevealed = !root.isRevealed
            }
        }
    }

    Text {
        id: errorText
        Layout.fillWidth: true
        visible: root.hasError
        text: root.hasError ? root.error : ""
        textFormat: Text.PlainText
        font: IceTextStyle.small
        color: IceColor.danger
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        AccessibilityID.id: root.errorIdentifier ?? ""
    }
}
