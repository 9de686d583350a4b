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

    // The keyboard in the transcript: one stop of the window's Tab order, which the list hands
    // to a row in view, drawn with its ring and its actions as a hovered row is; Tab goes on
    // through the row's actions, the jump button when it shows, and out. Once a row has the
    // keyboard the list keeps its place, so the row stays in view as lines arrive, until the
    // keyboard leaves the transcript; the jump button or End leave the keyboard on the list
    // itself and follow the newest line again. Without a row to ask about, the list keeps the
    // keyboard itself.
    readonly property alias keyboard: keyboard
    property bool keyboardHoldsPlace: false

    IceListKeyboard {
        id: keyboard
        view: list
        // A row that takes the keyboard shows its actions clear of the jump button, which its
        // hold brings up; the list has as much room below its end, so the last row clears it too.
        coveredBelow: jumpButton.visible ? jumpButton.height + jumpButton.anchors.margins : 0
        onRowHasKeyboardChanged: if (rowHasKeyboard) root.keyboardHoldsPlace = true
    }
    onActiveFocusChanged: if (!activeFocus) keyboardHoldsPlace = false

    // The pointer the user moves onto a row with actions holds the list's place too, so the
    // actions its hover shows stay under it while lines arrive and it goes on to them; rows that
    // scroll under a resting pointer do not, so the list follows the newest line under it. The
    // jump button the held list shows may come up under the pointer: resting on it changes
    // nothing. Behind a sheet or a drawer (the list disabled) the pointer holds nothing.
    property bool pointerHoldsPlace: false
    // Where in the window the pointer was last seen over a row; unset before the first.
    property point _pointerAt: Qt.point(-1, -1)

    // A row tells where the pointer moves over it (the line still being spoken too, which has no
    // actions to hold for).
    function pointerMovedOnRow(row, scenePosition) {
        const moved = _pointerAt.x >= 0
                      && (scenePosition.x !== _pointerAt.x || scenePosition.y !== _pointerAt.y)
        _pointerAt = scenePosition
        if (moved && root.enabled && row.showsCluster && !onJumpButton())
            pointerHoldsPlace = true
    }
    function onJumpButton() {
        return jumpButton.visible
               && jumpButton.contains(jumpButton.mapFromItem(null, _pointerAt.x, _pointerAt.y))
    }
    // Once held, the pointer holds while it stays on a row with actions (or on the jump button
    // the hold brought up).
    function pointerMoved() {
        if (!root.enabled)
            pointerHoldsPlace = false
        else if (pointerHoldsPlace && !onJumpButton())
            pointerHoldsPlace = hoveredRowWithActions()
    }
    function hoveredRowWithActions() {
        const rows = list.contentItem.children
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].showsCluster && rows[i].isHovering)
                return true
        }
        return false
    }
    onEnabledChanged: Qt.callLater(root.pointerMoved)

    function jumpToLatest() {
        if (keyboard.rowHasKeyboard || jumpButton.activeFocus)
            keyboard.holdOnView()
        keyboardHoldsPlace = false
        // The pointer holds again once it moves on a row.
        pointerHoldsPlace = false
        listState.jumpToLatest()
    }

    // The keyboard's scrolling: a line, a page, the first row, or back to the newest line, told
    // to the list's state as the user's own scrolling. On a row, Up and Down move between the
    // rows instead.
    function scrollByKey(key) {
        if (key === Qt.Key_End) {
            root.jumpToLatest()
            return true
        }
        const line = 40
        const page = Math.max(line, list.height - line)
        const steps = { [Qt.Key_Up]: -line, [Qt.Key_Down]: line,
                        [Qt.Key_PageUp]: -page, [Qt.Key_PageDown]: page }
        if (key !== Qt.Key_Home && steps[key] === undefined)
            return false
        // The scroll may release the row that has the keyboard.
        const onRow = keyboard.rowHasKeyboard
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
        if (key === Qt.Key_Home && onRow)
            keyboard.focusEdgeRow(true)
        return true
    }

    ConversationListState {
        id: listState
        session: root.session
        showOriginal: root.showOriginal
        localizer: Texts.localizer
        holdsPlace: root.keyboardHoldsPlace || root.pointerHoldsPlace
        onScrollToBottom: root.scrollToEnd()
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: listState.rows
        // A reused row keeps its old height for a moment, which moves the end under a scrolling user.
        reuseItems: false
        boundsBehavior: Flickable.StopAtBounds
        bottomMargin: keyboard.coveredBelow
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

        // The user's scrolling moves other rows under a resting pointer.
        onContentYChanged: if (root.pointerHoldsPlace) Qt.callLater(root.pointerMoved)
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
            onPointerMoved: (scenePosition) => root.pointerMovedOnRow(this, scenePosition)
            onIsHoveringChanged: Qt.callLater(root.pointerMoved)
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
                onPointerMoved: (scenePosition) => root.pointerMovedOnRow(this, scenePosition)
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
        // The pill goes away; a keyboard on it or on a row stays in the transcript.
        onClicked: root.jumpToLatest()
    }
}
