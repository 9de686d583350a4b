import QtQuick
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Workspace

// A transcript row's actions: ask the assistant about the line, then one button per enabled
// fast action. Shown while the row is hovered or focused, and while one of its own buttons
// holds the keyboard, so tabbing through it does not hide it. The buttons are outside the
// window's Tab order (the transcript is one stop in it): they are the row's actions, which the
// list's keyboard reaches with Tab from the row.
FocusScope {
    id: root

    // [{id, icon, name}] in order; `title`, when present, is the action's finished title.
    property var actions: []
    property bool isBusy: false
    property bool isRevealed: false
    // The code of the user's language, named in the actions' titles.
    property string target: ""
    // The interface language the titles are worded in.
    property string interfaceLanguage: "en"

    signal ask()
    signal run(var action)

    // "ask", "action:<id>" or "" while none of the buttons has the keyboard.
    readonly property string focused: {
        if (askButton.activeFocus)
            return "ask"
        for (let i = 0; i < repeater.count; ++i) {
            const button = repeater.itemAt(i)
            if (button && button.activeFocus)
                return "action:" + button.fastAction.id
        }
        return ""
    }
    readonly property string languageName: WorkspaceViewRules.actionLanguageName(target, interfaceLanguage)

    function title(action) {
        const base = action.title !== undefined ? String(action.title) : String(action.name || "")
        return base.split("{my_language}").join(languageName)
    }
    function symbol(icon) {
        return icon && IceSymbols.glyph(String(icon)) !== "" ? String(icon) : "sparkles"
    }

    visible: isRevealed || focused !== ""
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    component IconButton: T.AbstractButton {
        id: button
        property string symbolName
        property color symbolColor
        property bool busy: false

        implicitWidth: 27
        implicitHeight: 27
        padding: 0
        focusPolicy: Qt.NoFocus
        enabled: !busy
        opacity: busy ? 0.4 : 1
        Accessible.role: Accessible.Button
        Accessible.name: text
        IceListKeyboard.role: IceListKeyboard.Action

        Keys.onPressed: (event) => {
            if (event.key !== Qt.Key_Space)
                return
            if (button.busy) {
                event.accepted = false
                return
            }
            event.accepted = true
            button.clicked()
        }
        // Space acts on the press; the template must not click again on the release.
        Keys.onReleased: (event) => { if (event.key === Qt.Key_Space) event.accepted = true }

        contentItem: Item {}
        background: Rectangle {
            radius: 10
            color: IceColor.surface
            border.width: 1
            border.color: IceColor.line
            IceSymbol {
                anchors.centerIn: parent
                name: button.symbolName
                size: 14
                color: button.symbolColor
            }
            IceFocusRing {
                shown: button.visualFocus
                shapeRadius: 10
            }
        }
    }

    Row {
        id: row
        spacing: 3

        IconButton {
            id: askButton
            symbolName: "sparkles"
            symbolColor: IceColor.accent
            busy: root.isBusy
            text: Texts.tr("desktop.row.ask")
            AccessibilityID.id: "desktop.row.ask"
            onClicked: root.ask()
        }

        Repeater {
            id: repeater
            model: root.actions
            delegate: IconButton {
                required property var modelData
                readonly property var fastAction: modelData
                symbolName: root.symbol(modelData.icon)
                symbolColor: IceColor.secondaryOnWhite
                busy: root.isBusy
                text: root.title(modelData)
                AccessibilityID.id: "desktop.row.action"
                onClicked: root.run(modelData)
            }
        }
    }
}
