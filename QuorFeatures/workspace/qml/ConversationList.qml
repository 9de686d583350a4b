import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import QuorDesign
import QuorFeatures.Assistant
import QuorFeatures.Workspace

// The workspace's running transcript: one row per committed segment, the line still being
// spoken, a status tail and the bottom anchor. It keeps the newest line in view until the user
// scrolls up; then a pill brings it back. Rows are built only for the visible region.
FocusScope {
    id: root

    // The live session model.
    property var session: null
    // {size, fontKey, colour, showOriginal}, for example a TranscriptDisplayModel.
    property var style: null
    // The assistant panel model (focus.segmentID, canSend, ask(segment),
    // startRun(action, segment)); without one the rows offer no actions.
    property var assistant: null
    // The FastActionsModel whose switched-on actions the rows offer.
    property var actions: null

    signal openAssistant()

    readonly property alias listState: listState
    readonly property alias list: list
    readonly property alias jumpButton: jumpButton
    readonly property alias observer: observer
    readonly property alias scrollBar: scrollBar

    readonly property bool showOriginal: style && style.showOriginal !== undefined ? !!style.showOriginal : true
    // The rows' style, read once for all of them.
    readonly property real textSize: style && style.size ? style.size : 19
    readonly property string fontKey: style && style.fontKey ? style.fontKey : "system"
    readonly property string colour: style && style.colour ? style.colour : "ink"
    readonly property string focusedSegmentID: assistant && assistant.focus && assistant.focus.segmentID
                                                ? normalizedID(assistant.focus.segmentID) : ""
    // Nothing can be asked while a reply streams, a question is in flight, nobody is signed in
    // or the account's deletion is pending.
    readonly property bool isBusy: !assistant || !assistant.canSend
    readonly property var enabledActions: rowActions.actions

    AssistantHintList {
        id: rowActions
        fastActions: root.actions
        localizer: Texts.localizer
        uiLanguage: Texts.localizer ? Texts.localizer.language : "en"
        target: listState.target
    }

    function normalizedID(id) { return String(id).replace(/[{}]/g, "").toLowerCase() }

    function askAbout(rowID) {
        if (!assistant || !listState.hasSegment(rowID))
            return
        root.openAssistant()
        assistant.ask(listState.segment(rowID))
    }
    function runOn(action, rowID) {
        if (!assistant || !listState.hasSegment(rowID))
            return
        root.openAssistant()
        assistant.startRun(action, listState.segment(rowID))
    }

    // The bottom anchor to the bottom edge; the list's estimate of the rows above may leave the
    // first positioning a little short of the end.
    function scrollToEnd() {
        list.positionViewAtEnd()
        const end = list.originY + list.contentHeight - list.height
        if (end > list.originY && Math.abs(end - list.contentY) > 0.5)
            list.contentY = end
    }

    // The keyboard in the transcript: one stop of the window's Tab order. Tab and Shift+Tab land
    // on the list, which hands the keyboard to a row in view (the one that had it last, else the
    // newest), drawn with its ring and its actions as a hovered row is; Tab goes on through the
    // row's actions and out to what follows the transcript, Shift+Tab from the row out to what
    // precedes it. The keys scroll the list from the row as from the list, and the keyboard stays
    // on a row in view. Without a row to ask about, the list keeps the keyboard itself.
    property string _keyRowID: ""

    // The rows at least partly in view, top to bottom.
    function rowsInView() {
        const top = list.contentY, bottom = list.contentY + list.height
        const rows = []
        for (let i = Math.max(0, list.indexAt(1, top + 1)); i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (!row)
                continue
            if (row.y >= bottom)
                break
            if (row.y + row.height > top && row.canAsk)
                rows.push(row)
        }
        return rows
    }
    function inView(row) {
        return row.y + row.height > list.contentY && row.y < list.contentY + list.height
    }
    // The row that had the keyboard last when it is in view, else the newest row wholly in view,
    // else the newest in view; null when none can take the keyboard.
    function entryRow() {
        const rows = rowsInView()
        const kept = rows.find((row) => row.rowID === root._keyRowID)
        if (kept)
            return kept
        for (let i = rows.length - 1; i >= 0; --i) {
            if (rows[i].y >= list.contentY - 0.5
                    && rows[i].y + rows[i].height <= list.contentY + list.height + 0.5)
                return rows[i]
        }
        return rows.length > 0 ? rows[rows.length - 1] : null
    }
    function enterRows() {
        const row = entryRow()
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
        return row !== null
    }
    // The row that has the keyboard, itself or through one of its actions; null when none has.
    function keyRow() {
        if (!list.activeFocus)
            return null
        for (let item = root.Window.activeFocusItem; item && item !== list; item = item.parent) {
            if (item.parent === list.contentItem)
                return item.holdsKeyboard !== undefined ? item : null
        }
        return null
    }
    // A row scrolled out of view gives the keyboard to the nearest one in view, or to the list.
    function keepKeyboardInView() {
        const row = keyRow()
        if (!row)
            return
        // The rows where the scroll put them.
        list.forceLayout()
        if (inView(row))
            return
        const rows = rowsInView()
        if (rows.length === 0)
            list.forceActiveFocus(Qt.TabFocusReason)
        else
            (row.y < list.contentY ? rows[0] : rows[rows.length - 1]).forceActiveFocus(Qt.TabFocusReason)
    }
    function tabOut(forward) {
        const next = forward ? (jumpButton.visible ? jumpButton : jumpButton.nextItemInFocusChain(true))
                             : list.nextItemInFocusChain(false)
        if (next && !isInside(next))
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    function isInside(item) {
        for (; item; item = item.parent) {
            if (item === root)
                return true
        }
        return false
    }

    // The keyboard that reaches the list itself, by Tab or from a row that went away, goes on to
    // a row; so does the keyboard that the list, a focus scope, hands to what last had focus
    // inside it (the holder of a row's actions that are gone). Later, so the focus change that
    // brought it is over.
    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            if (root.strayKeyboard())
                Qt.callLater(root.enterRowsFromTheList)
        }
    }
    function strayKeyboard() {
        const item = root.Window.activeFocusItem
        if (item === list)
            return true
        if (!item || !list.activeFocus || item.holdsKeyboard !== undefined || item.isRowAction)
            return false
        return true
    }
    function enterRowsFromTheList() {
        if (!strayKeyboard() || enterRows())
            return
        const item = root.Window.activeFocusItem
        if (item !== list) {
            item.focus = false
            list.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    // The keyboard's scrolling: a line, a page, the first row, or back to the newest line, told
    // to the list's state as the user's own scrolling.
    function scrollByKey(key) {
        if (key === Qt.Key_End) {
            listState.jumpToLatest()
            Qt.callLater(root.keepKeyboardInView)
            return true
        }
        const line = 40
        const page = Math.max(line, list.height - line)
        const steps = { [Qt.Key_Up]: -line, [Qt.Key_Down]: line,
                        [Qt.Key_PageUp]: -page, [Qt.Key_PageDown]: page }
        if (key !== Qt.Key_Home && steps[key] === undefined)
            return false
        observer.keyScrollWillStart()
        if (key === Qt.Key_Home) {
            list.positionViewAtBeginning()
        } else {
            const end = Math.max(list.originY, list.originY + list.contentHeight - list.height)
            const target = Math.min(end, Math.max(list.originY, list.contentY + steps[key]))
            const fromEnd = end - target
            list.contentY = target
            // Laying out the rows it moves to can make the list re-base its coordinates (a new
            // origin and estimate), which would swallow the step: keep it against the end.
            const endNow = Math.max(list.originY, list.originY + list.contentHeight - list.height)
            if (Math.abs(endNow - list.contentY - fromEnd) > 0.5)
                list.contentY = Math.max(list.originY, endNow - fromEnd)
        }
        observer.keyScrollDidEnd()
        Qt.callLater(root.keepKeyboardInView)
        return true
    }

    ConversationListState {
        id: listState
        session: root.session
        showOriginal: root.showOriginal
        localizer: Texts.localizer
        onScrollToBottom: {
            root.scrollToEnd()
            // The newest line neither takes the keyboard nor drops it.
            Qt.callLater(root.keepKeyboardInView)
        }
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: listState.rows
        // A reused row keeps its old height for a moment, which moves the end under a scrolling user.
        reuseItems: false
        boundsBehavior: Flickable.StopAtBounds
        // Reached with Tab, which it hands to a row, and scrolled with the keys; it has no current
        // row to move.
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: false
        // No current row: a list with one hands it the keyboard whenever the list gets it (the
        // first row, which then brought the top of the transcript into view).
        currentIndex: -1
        Keys.onPressed: (event) => { event.accepted = root.scrollByKey(event.key) }
        Accessible.role: Accessible.List
        Accessible.name: Texts.tr("desktop.list.label")
        AccessibilityID.id: "desktop.list"

        onContentHeightChanged: listState.contentChanged()
        onOriginYChanged: listState.contentChanged()
        onHeightChanged: listState.contentChanged()

        ScrollBar.vertical: ScrollBar {
            id: scrollBar
            policy: ScrollBar.AsNeeded
            onPressedChanged: observer.scrollBarPressed(pressed)
            onPositionChanged: observer.scrollBarMoved()
        }

        // Inside the scrolled content, so the list is the Flickable it observes.
        UserScrollObserver {
            id: observer
            onBegan: listState.began()
            onScrolled: (previous, current) => listState.scrolled(previous, current)
            onEnded: listState.ended()
            onStopped: listState.stopped()
        }

        header: Rectangle {
            width: ListView.view ? ListView.view.width : 0
            height: 1
            color: IceColor.line
        }

        // The row's texts are its required properties, set from the model's roles.
        delegate: ConversationRow {
            required property int index

            width: list.width
            textSize: root.textSize
            fontKey: root.fontKey
            colour: root.colour
            actions: root.enabledActions
            isDiscussed: root.focusedSegmentID !== "" && root.focusedSegmentID === rowID
            isBusy: root.isBusy
            target: listState.target
            canAsk: root.assistant !== null && listState.hasSegment(rowID)
            canRun: canAsk
            onAsk: root.askAbout(rowID)
            onRun: (action) => root.runOn(action, rowID)
            onTabOut: (forward) => root.tabOut(forward)
            // Only a row in view takes the keyboard, and taking it moves nothing.
            onHoldsKeyboardChanged: if (holdsKeyboard) root._keyRowID = rowID
        }

        footer: Column {
            id: footerColumn
            width: ListView.view ? ListView.view.width : 0

            // {rowID, speakerLabel, …}, absent members undefined.
            readonly property var live: listState.liveRow

            ConversationRow {
                id: liveRow
                objectName: "liveRow"
                visible: listState.hasLiveRow
                width: parent.width
                height: visible ? implicitHeight : 0
                rowID: footerColumn.live.rowID ?? ""
                speakerLabel: footerColumn.live.speakerLabel ?? ""
                languageName: footerColumn.live.languageName ?? ""
                time: footerColumn.live.time ?? ""
                originalText: footerColumn.live.originalText ?? ""
                originalLanguage: footerColumn.live.originalLanguage ?? ""
                translationText: footerColumn.live.translationText ?? ""
                translationLanguage: footerColumn.live.translationLanguage ?? ""
                textSize: root.textSize
                fontKey: root.fontKey
                colour: root.colour
                target: listState.target
            }

            Item {
                id: tail
                visible: listState.tailKey !== ""
                width: parent.width
                height: visible ? tailRow.implicitHeight + 24 : 0
                Accessible.role: Accessible.StaticText
                Accessible.name: visible ? Texts.tr(listState.tailKey) : ""
                AccessibilityID.id: "desktop.tail"
                Row {
                    id: tailRow
                    x: IceDesktop.rowCardPadding.leading
                    y: 20
                    spacing: 7
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 5
                        height: 5
                        radius: 2.5
                        color: IceColor.accent
                    }
                    Text {
                        text: tail.visible ? Texts.tr(listState.tailKey) : ""
                        textFormat: Text.PlainText
                        font: IceTextStyle.rowMeta
                        color: IceColor.muted
                        Accessible.ignored: true
                    }
                }
            }

            // The bottom anchor the list scrolls into view.
            Item {
                objectName: "desktop.list.bottom"
                width: parent.width
                height: 1
            }
        }
    }

    // Only the keyboard gives the list focus: a click or a drag does not. Drawn inside the
    // list, which runs to the workspace's edges.
    IceFocusRing {
        objectName: "listFocusRing"
        target: list
        shown: list.activeFocus && root.Window.activeFocusItem === list
        shapeRadius: 4
        anchors.margins: 0
        anchors.leftMargin: 0
        anchors.rightMargin: 0
    }

    JumpToLatestButton {
        id: jumpButton
        visible: !listState.followsNewest
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        // Back from the pill into the transcript, on a row as Tab enters it.
        Keys.onBacktabPressed: if (!root.enterRows()) list.forceActiveFocus(Qt.BacktabFocusReason)
        onClicked: {
            const hadFocus = activeFocus
            listState.jumpToLatest()
            // The pill goes away; the keyboard stays in the transcript.
            if (hadFocus)
                root.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}
