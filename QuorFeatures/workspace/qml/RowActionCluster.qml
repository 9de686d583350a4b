import QtQuick
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Workspace

// A transcript row's actions: ask the assistant about the line, then one button per enabled
// fast action. Shown while the row is hovered or focused, and while one of its own buttons
// holds the keyboard, so tabbing through it does not hide it. The buttons are outside the
// window's Tab order (the transcript is one stop in it): the row hands the keyboard in, Tab and
// Shift+Tab move between them, and past either end the cluster says so.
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
    // Tab on the last button, Shift+Tab on the first.
    signal tabbedPast()
    signal tabbedBack()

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

    // The buttons that can take the keyboard, in order.
    function buttons() {
        const all = [askButton]
        for (let i = 0; i < repeater.count; ++i)
            all.push(repeater.itemAt(i))
        return all.filter((button) => button && button.enabled && button.visible)
    }
    // The keyboard to the first button; false when none can take it.
    function focusFirst() {
        const all = buttons()
        if (all.length === 0)
            return false
        all[0].forceActiveFocus(Qt.TabFocusReason)
        return true
    }
    function _tab(button, forward) {
        const all = buttons()
        const at = all.indexOf(button)
        const next = at + (forward ? 1 : -1)
        if (at >= 0 && next >= 0 && next < all.length)
            all[next].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else if (forward)
            tabbedPast()
        else
            tabbedBack()
    }

    visible: isRevealed || focused !== ""
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    component IconButton: T.AbstractButton {
        id: button
        property string symbolName
        property color symbolColor
        property bool busy: false
        // Told apart from what else in the transcript may hold the keyboard.
        readonly property bool isRowAction: true

        implicitWidth: 27
        implicitHeight: 27
        padding: 0
        focusPolicy: Qt.NoFocus
        enabled: !busy
        opacity: busy ? 0.4 : 1
        Accessible.role: Accessible.Button
        Accessible.name: text

        Keys.onPressed: (event) => {
            const chord = event.modifiers & (Qt.ControlModifier | Qt.AltModifier)
            if (!chord && (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)) {
                event.accepted = true
                root._tab(button, event.key === Qt.Key_Tab
                                  && !(event.modifiers & Qt.ShiftModifier))
                return
            }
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
