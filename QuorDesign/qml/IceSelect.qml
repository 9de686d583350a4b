import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T
import QuorDesign

// The drop-down choice control: a rounded face with the chosen title and a chevron that opens a
// menu of all options. It never changes `selectedID` itself; it emits `selected` with a newly
// picked id and shows whatever the caller stores.
T.AbstractButton {
    id: control

    property string label
    property string selectedID
    // [{id, title}] in menu order
    property var options: []
    // "regular" or "compact"
    property string size: "regular"
    property font textStyle: IceTextStyle.body
    property string identifier
    property bool fillsWidth: false

    signal selected(string id)

    readonly property bool compactSize: size === "compact"
    readonly property bool isOpen: menu.opened
    // The open menu holds the keyboard, but a select opened from the keyboard still counts as focused.
    readonly property bool isFocused: activeFocus || (menu.opened && _openedWithFocus)
    property bool _openedWithFocus: false
    readonly property bool isHovered: hovered
    readonly property var faceColors: logic.face(enabled, isFocused, isHovered, isOpen)
    readonly property alias logic: logic
    readonly property alias menu: menu
    readonly property alias face: face

    Layout.fillWidth: fillsWidth
    hoverEnabled: true
    // Like the native pop-up, a click opens the menu without taking keyboard focus.
    focusPolicy: Qt.TabFocus
    padding: 0
    implicitWidth: face.implicitWidth
    implicitHeight: face.implicitHeight
    opacity: enabled ? 1 : 0.45
    // Qt Quick sets a button's own role over the one given here as a screen reader connects;
    // the design system's accessibility keeps this one.
    IceAccessible.role: Accessible.ComboBox
    IceAccessible.value: logic.title
    Accessible.name: label
    Accessible.description: logic.title
    AccessibilityID.id: identifier
    // Return, Enter and a screen reader's Press open it as a click does.
    IcePressable.returnKeys: true

    // What held keyboard focus when the menu opened, and how it got it: the open menu takes the
    // keyboard, and it goes back there when the menu closes, picked or not.
    property Item _focusBeforeOpen: null
    property int _reasonBeforeOpen: Qt.OtherFocusReason

    // The rows are made when the menu first opens and kept after: a language's select holds
    // dozens of options, and a screen shows its selects long before any is opened.
    property bool _rowsWanted: false

    function openMenu() {
        if (!enabled || logic.titles.length === 0)
            return
        _openedWithFocus = activeFocus
        const previous = Window.activeFocusItem
        _focusBeforeOpen = previous
        _reasonBeforeOpen = previous && previous.focusReason !== undefined
                          ? previous.focusReason : Qt.OtherFocusReason
        // Rows made just now take the pointer's hover only from the event loop's next pass on,
        // so the first open waits for it.
        if (_rowsWanted) {
            _showMenu()
        } else {
            _rowsWanted = true
            Qt.callLater(() => { if (control) control._showMenu() })
        }
    }

    function _showMenu() {
        menu.currentIndex = logic.selectedIndex
        menu.open()
    }

    function pick(index) {
        const id = logic.pick(index)
        if (id !== undefined && id !== null)
            selected(id)
    }

    // A picked row closes the menu first and reports after its own handling is over: the
    // caller may rebuild the options (recent languages first), and with them the menu's rows.
    function _pickFromMenu(index) {
        menu.close()
        Qt.callLater(() => { if (control) control.pick(index) })
    }

    // The open menu's own keys: the first and last rows, a page of rows, and type-ahead.
    property string _typed: ""
    // The keys lead until the mouse moves: rows scrolled under a resting pointer do not take
    // the current row from them.
    property bool _keysLead: false
    property point _pointerAtKeys
    function _keysTakeTheLead() {
        _keysLead = true
        _pointerAtKeys = menuHover.point.scenePosition
    }
    function _menuKey(event) {
        const count = menu.count
        if (count === 0)
            return
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            _keysTakeTheLead()
            return
        }
        const page = Math.max(1, Math.floor(menu.contentItem.height / 32) - 1)
        const current = Math.max(0, menu.currentIndex)
        let target = -1
        switch (event.key) {
        case Qt.Key_Home: target = 0; break
        case Qt.Key_End: target = count - 1; break
        case Qt.Key_PageUp: target = Math.max(0, current - page); break
        case Qt.Key_PageDown: target = Math.min(count - 1, current + page); break
        default: {
            const printable = event.text.length > 0 && event.text.charCodeAt(0) > 32
            const chord = event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)
            if (!printable || chord)
                return
            _typed += event.text
            typeAheadReset.restart()
            target = logic.typeAhead(_typed, current)
            break
        }
        }
        event.accepted = true
        if (target >= 0) {
            _keysTakeTheLead()
            menu.currentIndex = target
            // A long menu scrolls the row into view.
            menu.contentItem.positionViewAtIndex(target, ListView.Contain)
        }
    }
    Timer {
        id: typeAheadReset
        interval: 1000
        onTriggered: control._typed = ""
    }

    onClicked: openMenu()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
            event.accepted = true
            openMenu()
        }
    }

    IceSelectModel {
        id: logic
        options: control.options
        selectedID: control.selectedID
    }

    contentItem: Item {}

    background: Rectangle {
        id: face
        objectName: "selectFace"
        implicitWidth: row.implicitWidth + row.anchors.leftMargin + row.anchors.rightMargin
        implicitHeight: Math.max(control.compactSize ? 26 : 35, row.implicitHeight)
        radius: 10
        color: control.faceColors.background
        border.color: control.faceColors.border
        border.width: control.faceColors.borderWidth
        Accessible.ignored: true

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: control.compactSize ? 8 : 10
            anchors.rightMargin: anchors.leftMargin
            spacing: 8

            TextMetrics {
                id: titleMetrics
                font: control.textStyle
                text: logic.title
            }

            // As wide as the title when there is room, truncated at the tail when there is not.
            Text {
                objectName: "selectTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: Math.ceil(titleMetrics.advanceWidth)
                Layout.maximumWidth: Math.ceil(titleMetrics.advanceWidth)
                text: logic.title
                textFormat: Text.PlainText
                font: control.textStyle
                color: IceColor.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Item {
                visible: control.fillsWidth
                Layout.fillWidth: true
            }

            IceSymbol {
                name: "chevron.down"
                size: control.compactSize ? 9 : 11
                color: IceColor.muted
            }
        }
    }

    Basic.Menu {
        id: menu
        objectName: "selectMenu"
        // At least as wide as the face, and wide enough for its longest entry uncut.
        readonly property real widestEntry: {
            let widest = 0
            for (let i = 0; i < count; ++i) {
                const entry = itemAt(i)
                if (entry)
                    widest = Math.max(widest, entry.implicitWidth)
            }
            return widest
        }
        y: control.height + 4
        width: Math.ceil(Math.max(control.width, implicitWidth, widestEntry + leftPadding + rightPadding))
        padding: 6
        font: control.textStyle

        contentItem: ListView {
            implicitHeight: contentHeight
            model: menu.contentModel
            interactive: Window.window
                         ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height
                         : false
            clip: true
            currentIndex: menu.currentIndex
            Basic.ScrollIndicator.vertical: Basic.ScrollIndicator {}
            Keys.onPressed: (event) => control._menuKey(event)
            HoverHandler {
                id: menuHover
                onPointChanged: {
                    const at = point.scenePosition
                    if (control._keysLead && (Math.abs(at.x - control._pointerAtKeys.x) > 1
                                              || Math.abs(at.y - control._pointerAtKeys.y) > 1))
                        control._keysLead = false
                }
            }
        }

        onAboutToShow: {
            control._rowsWanted = true
            control._typed = ""
            control._keysLead = false
        }
        // A long menu opens on the chosen row, wherever it was scrolled to last time.
        onOpened: {
            // Rows join the list hidden until it lays them out, which it would do on the next
            // frame: a pointer moved onto a row before then would go unnoticed until it moved
            // again.
            contentItem.forceLayout()
            contentItem.positionViewAtIndex(Math.max(0, currentIndex), ListView.Contain)
        }
        onClosed: {
            const previous = control._focusBeforeOpen
            control._focusBeforeOpen = null
            // Unless a click outside the menu has already given focus to something else.
            const now = control.Window.activeFocusItem
            if (previous && (!now || now === control.Window.contentItem))
                previous.forceActiveFocus(control._reasonBeforeOpen)
        }

        background: Item {
            implicitWidth: 160
            implicitHeight: 44
            IceShadowBox {
                anchors.fill: parent
                shadow: IceShadow.menu
                cornerRadius: IceRadius.menuCard
            }
            Rectangle {
                objectName: "selectMenuCard"
                anchors.fill: parent
                radius: IceRadius.menuCard
                color: IceColor.surface
                border.color: IceColor.line
                border.width: 1
            }
        }

        Instantiator {
            active: control._rowsWanted
            model: logic.titles
            delegate: Basic.MenuItem {
                id: item
                required property string modelData
                required property int index
                text: modelData
                checkable: true
                // One row is chosen: a press on it (Return, a click, a reader's Press) keeps it.
                autoExclusive: true
                checked: index === logic.selectedIndex
                hoverEnabled: !control._keysLead
                font: control.textStyle
                leftPadding: 30
                onTriggered: control._pickFromMenu(index)
                IcePressable.returnKeys: true

                indicator: IceSymbol {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    visible: item.checked
                    name: "checkmark"
                    size: 14
                    color: IceColor.accent
                }
                contentItem: Text {
                    text: item.text
                    textFormat: Text.PlainText
                    font: item.font
                    color: IceColor.ink
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    implicitWidth: 160
                    implicitHeight: 32
                    color: item.highlighted ? IceColor.accentTint : "transparent"
                    radius: IceRadius.toolButton
                }
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
