import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Workspace

// One transcript row on its own: the actions shown on hover and focus, Space asking, the busy
// state passing Space on, and captions laid out by their language.
Item {
    id: window
    width: 640
    height: 400

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    property int asks: 0
    property var runs: []
    property int passedOn: 0
    // What the row said when Tab or Shift+Tab left it: true forward.

    readonly property var plainRow: ({
        rowID: "0b6f2a4e-0000-4000-8000-000000000001", speakerLabel: "Speaker 1",
        languageName: "English", time: "14:05:09",
        originalText: "Good morning everyone", originalLanguage: "en",
        translationText: "Chào buổi sáng mọi người", translationLanguage: "vi"
    })

    Component {
        id: rowComponent
        // Keys a row passes on land here.
        FocusScope {
            property alias row: row
            width: window.width
            height: row.height
            Keys.onPressed: (event) => { if (event.key === Qt.Key_Space) ++window.passedOn }
            ConversationRow {
                id: row
                width: parent.width
                rowID: window.plainRow.rowID
                speakerLabel: window.plainRow.speakerLabel
                languageName: window.plainRow.languageName
                time: window.plainRow.time
                originalText: window.plainRow.originalText
                originalLanguage: window.plainRow.originalLanguage
                translationText: window.plainRow.translationText
                translationLanguage: window.plainRow.translationLanguage
                textSize: 19
                fontKey: "system"
                colour: "ink"
                actions: [{ id: "summary", icon: "doc.on.doc", name: "Summarise in {my_language}" },
                          { id: "reply", icon: "no.such.icon", name: "Reply" }]
                target: "vi"
                canAsk: true
                canRun: true
                onAsk: ++window.asks
                onRun: (action) => window.runs.push(action.id)
            }
        }
    }

    // Something else that takes the keyboard.
    Item {
        id: elsewhere
        y: window.height - 10
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    Component {
        id: captionComponent
        DesktopCaptionText { width: 300 }
    }

    TestCase {
        name: "ConversationRow"
        when: windowShown

        // `row` in `properties` gives the row's texts; an absent member is an empty text.
        function make(properties) {
            window.asks = 0
            window.runs = []
            window.passedOn = 0
            const holder = createTemporaryObject(rowComponent, window)
            for (const key in properties) {
                if (key !== "row") {
                    holder.row[key] = properties[key]
                    continue
                }
                for (const member in window.plainRow)
                    holder.row[member] = properties.row[member] ?? ""
            }
            waitForRendering(holder)
            return holder.row
        }

        function test_hoverRevealsTheActions() {
            const row = make({})
            verify(!row.cluster)
            mouseMove(row, row.width / 2, row.height / 2)
            tryVerify(() => row.cluster && row.cluster.visible)
            mouseMove(window, 5, window.height - 2)
            tryVerify(() => !row.cluster)
        }

        function button(row, name) { return findChild(row.cluster, name) }
        // The fast actions' buttons, in order.
        function actionButtons(row) {
            const found = []
            const walk = (item) => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === "desktop.row.action")
                        found.push(child)
                    walk(child)
                }
            }
            walk(row.cluster)
            return found
        }

        // Focus on the row shows its actions, and focus on one of them keeps them.
        function test_focusRevealsTheActionsAndTheirFocusKeepsThem() {
            const row = make({})
            row.forceActiveFocus(Qt.TabFocusReason)
            verify(row.cluster.visible)
            const ask = button(row, "desktop.row.ask")
            ask.forceActiveFocus(Qt.TabFocusReason)
            // The row lost focus to its own cluster: the cluster stays.
            verify(!row.isFocused)
            verify(row.cluster.visible)
            compare(row.cluster.focused, "ask")
            keyClick(Qt.Key_Space)
            compare(window.asks, 1)
            const actions = actionButtons(row)
            compare(actions.length, 2)
            actions[0].forceActiveFocus(Qt.TabFocusReason)
            compare(row.cluster.focused, "action:summary")
            keyClick(Qt.Key_Space)
            compare(window.runs, ["summary"])
        }

        // The list's keyboard finds the row and its actions by what they declare: a row that
        // can be asked about is a row, its buttons its actions; the line still being spoken is
        // neither.
        function test_theRowAndItsButtonsDeclareThemselvesToTheListKeyboard() {
            const row = make({})
            compare(row.IceListKeyboard.role, IceListKeyboard.Row)
            compare(row.IceListKeyboard.key, row.rowID)
            row.forceActiveFocus(Qt.TabFocusReason)
            const buttons = [button(row, "desktop.row.ask")]
                .concat(actionButtons(row))
            compare(buttons.length, 3)
            for (const b of buttons) {
                compare(b.IceListKeyboard.role, IceListKeyboard.Action)
                compare(b.focusPolicy, Qt.NoFocus)
            }
            const live = make({ canAsk: false, canRun: false })
            compare(live.IceListKeyboard.role, IceListKeyboard.None)
        }

        // The actions are built only while they show: while the row is hovered or focused, and
        // while one of their own buttons has the keyboard. Showing them moves nothing.
        function test_actionsAreBuiltWhileHoveredOrFocused() {
            const row = make({})
            const ringShown = () => {
                const ring = findChild(row, "rowFocusRing")
                return ring !== null && ring.parent !== null && ring.opacity === 1
            }
            const height = row.height
            verify(!row.cluster)
            verify(!findChild(row, "rowFocusRing"))

            mouseMove(row, row.width / 2, row.height / 2)
            tryVerify(() => row.cluster !== null)
            verify(row.cluster.visible)
            compare(row.height, height)
            const corner = row.cluster.mapToItem(row, row.cluster.width, row.cluster.height)
            compare(corner.x, row.width - 10)
            compare(corner.y, row.height - 11)
            verify(!ringShown(), "a hovered row shows no focus ring")
            mouseMove(window, 5, window.height - 2)
            tryVerify(() => row.cluster === null)

            row.forceActiveFocus(Qt.TabFocusReason)
            verify(row.cluster && row.cluster.visible)
            verify(ringShown())
            compare(row.height, height)
            button(row, "desktop.row.ask").forceActiveFocus(Qt.TabFocusReason)
            verify(!ringShown(), "the ring follows the keyboard to the button")
            // The pointer passing over the row and leaving it does not take the buttons away.
            mouseMove(row, row.width / 2, row.height / 2)
            mouseMove(window, 5, window.height - 2)
            wait(50)
            verify(row.cluster && row.cluster.visible)
            actionButtons(row)[1].forceActiveFocus(Qt.TabFocusReason)
            compare(row.cluster.focused, "action:reply")

            elsewhere.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => row.cluster === null)
            verify(!ringShown())
        }

        function test_discussingLabelIsBuiltWhileDiscussed() {
            const row = make({})
            verify(!findChild(row, "desktop.row.discussing"))
            const height = row.height
            row.isDiscussed = true
            const label = findChild(row, "desktop.row.discussing")
            verify(label && label.visible)
            compare(label.Accessible.name, Texts.tr("desktop.row.discussing"))
            verify(row.height > height + 14)
            row.isDiscussed = false
            compare(row.height, height)
            tryVerify(() => !findChild(row, "desktop.row.discussing"))
        }

        function test_spaceOnTheRowAsks() {
            const row = make({})
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(window.asks, 1)
            compare(window.passedOn, 0)
        }

        function test_spaceWhileBusyIsPassedOn() {
            const row = make({ isBusy: true })
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(window.asks, 0)
            compare(window.passedOn, 1)
            const ask = findChild(row.cluster, "desktop.row.ask")
            verify(!ask.enabled)
            compare(ask.opacity, 0.4)
        }

        // Rows are not stops of the window's Tab order themselves: the list hands them the keyboard.
        function test_rowWithoutRunAnswersSpaceButShowsNoCluster() {
            const row = make({ canRun: false })
            verify(!row.activeFocusOnTab)
            verify(!row.cluster)
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(window.asks, 1)
        }

        function test_actionTitlesNameTheTargetLanguage() {
            const row = make({})
            row.forceActiveFocus(Qt.TabFocusReason)
            compare(row.cluster.title(row.actions[0]), "Summarise in Vietnamese")
            compare(row.cluster.symbol("no.such.icon"), "sparkles")
            compare(WorkspaceViewRules.actionLanguageName("qx", "en"), "Qx")
        }

        function test_trailingRoomForTheActions() {
            const both = make({})
            compare(findChild(both, "rowOriginal").width, both.width - 48)
            const untranslated = make({ row: Object.assign({}, window.plainRow,
                                                           { translationText: undefined }) })
            compare(findChild(untranslated, "rowOriginal").width, untranslated.width - 48 - 18)
            const plain = make({ canAsk: false, canRun: false,
                                 row: Object.assign({}, window.plainRow, { translationText: undefined }) })
            compare(findChild(plain, "rowOriginal").width, plain.width - 48)
        }

        function test_noSpeakerShowsNoSpeakerButKeepsTheTime() {
            const row = make({ row: Object.assign({}, window.plainRow, { speakerLabel: undefined }) })
            verify(!findChild(row, "rowSpeaker").visible)
            const time = findChild(row, "rowTime")
            verify(time.visible)
            compare(time.x + time.width, row.width - 48)
        }

        function test_discussedRowIsACard() {
            const row = make({ isDiscussed: true })
            const card = findChild(row, "rowCard")
            compare(card.radius, 15)
            compare(card.color, IceColor.accentTint)
            compare(card.y, 7)
            verify(!findChild(row, "rowDivider").visible)
            verify(findChild(row, "desktop.row.discussing").visible)
        }

        function test_captionDirectionFollowsItsLanguage_data() {
            return [
                { tag: "arabic", language: "ar", text: "مرحبا بالجميع", rtl: true },
                { tag: "hebrew", language: "he", text: "שלום לכולם", rtl: true },
                { tag: "english", language: "en", text: "Hello everyone", rtl: false },
                { tag: "unknown code", language: "qx", text: "مرحبا", rtl: false },
                { tag: "no language", language: "", text: "مرحبا", rtl: false },
            ]
        }
        function test_captionDirectionFollowsItsLanguage(data) {
            const caption = createTemporaryObject(captionComponent, window,
                                                  { text: data.text, language: data.language })
            compare(caption.isRightToLeft, data.rtl)
            compare(caption.effectiveHorizontalAlignment,
                    data.rtl ? Text.AlignRight : Text.AlignLeft)
        }

        // Scripts the interface font has no letters for are set in a font of their own, at the
        // caption's size and weight; Latin text keeps the transcript's font.
        function test_captionFontHasTheScript_data() {
            return [
                { tag: "hindi", language: "hi", text: "सभी को नमस्ते", own: true },
                { tag: "bengali", language: "bn", text: "সবাইকে শুভেচ্ছা", own: true },
                { tag: "tamil", language: "ta", text: "அனைவருக்கும் வணக்கம்", own: true },
                { tag: "thai", language: "th", text: "สวัสดีทุกคน", own: true },
                { tag: "vietnamese", language: "vi", text: "Chào mọi người", own: false },
            ]
        }
        function test_captionFontHasTheScript(data) {
            for (const emphasized of [false, true]) {
                const caption = createTemporaryObject(captionComponent, window,
                    { text: data.text, language: data.language, emphasized: emphasized, size: 21 })
                const latin = createTemporaryObject(captionComponent, window,
                    { text: "Hello", emphasized: emphasized, size: 21 })
                compare(caption.font.family !== latin.font.family, data.own, caption.font.family)
                compare(caption.font.pixelSize, latin.font.pixelSize)
                compare(caption.font.weight, latin.font.weight)
            }
        }

        function test_captionColours_data() {
            return [
                { tag: "plain ignores the colour", colour: "teal", emphasized: false, rgb: "#52697b" },
                { tag: "ink", colour: "ink", emphasized: true, rgb: "#20374d" },
                { tag: "teal", colour: "teal", emphasized: true, rgb: "#006f80" },
                { tag: "purple", colour: "purple", emphasized: true, rgb: "#7a2fd0" },
                { tag: "orange draws like ink", colour: "orange", emphasized: true, rgb: "#20374d" },
                { tag: "red draws like ink", colour: "red", emphasized: true, rgb: "#20374d" },
            ]
        }
        function test_captionColours(data) {
            const caption = createTemporaryObject(captionComponent, window,
                { text: "x", colour: data.colour, emphasized: data.emphasized })
            compare(String(caption.color), data.rgb)
        }

        // What a screen reader and the end-to-end tests find: the row by its identifier and named by
        // its speaker, language and text, each caption as static text named by what it shows.
        function test_captionsAreNamedStaticText() {
            const row = make({})
            compare(row.objectName, "desktop.row")
            compare(row.Accessible.name, Texts.tr("desktop.row.label %@ %@ %@",
                [window.plainRow.speakerLabel, window.plainRow.languageName,
                 window.plainRow.originalText + " " + window.plainRow.translationText]))
            verify(row.Accessible.name.indexOf(window.plainRow.speakerLabel) >= 0)
            const translation = findChild(row, "desktop.row.translation")
            compare(translation.text, window.plainRow.translationText)
            compare(translation.textFormat, Text.PlainText)
            compare(translation.Accessible.role, Accessible.StaticText)
            compare(translation.Accessible.name, window.plainRow.translationText)
            const original = findChild(row, "rowOriginal")
            compare(original.Accessible.role, Accessible.StaticText)
            compare(original.Accessible.name, window.plainRow.originalText)
        }

        function test_originalIsThreeQuartersOfTheTranslation() {
            const row = make({})
            const original = findChild(row, "rowOriginal")
            compare(original.size, 14.25)
        }
    }
}
