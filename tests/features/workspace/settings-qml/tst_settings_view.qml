import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Workspace

TestCase {
    id: testCase
    name: "DesktopSettingsView"
    when: windowShown
    visible: true
    width: 1136
    height: 800

    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: viewComponent
        DesktopSettingsView {
            anchors.fill: parent
            navigation: testNavigation
            account: null
            auth: null
            session: testSession
            virtualMic: null
            interpreter: null
            settings: testSettings
            desktop: testDesktop
            fastActions: testFastActions
            presenter: null
            actions: testActions
            update: testUpdate
        }
    }

    SignalSpy {
        id: routeSpy
        target: testNavigation
        signalName: "routeChanged"
    }

    function make(entries) {
        testSetup.reset(entries === undefined ? 2 : entries)
        const view = createTemporaryObject(viewComponent, testCase)
        verify(view)
        tryVerify(() => view.pageLoader.item !== null)
        routeSpy.clear()
        return view
    }

    function entry(view, page) {
        return findChild(view.sidebar, "desktop.settings.nav." + page)
    }

    function selectedPages(view) {
        const pages = []
        for (const page of ["general", "audio", "subtitles", "account", "assistant"]) {
            if (entry(view, page).Accessible.selected)
                pages.push(page)
        }
        return pages
    }

    function ring(item) {
        return findChild(item, "focusRing")
    }

    // --- sidebar --------------------------------------------------------------------------

    function test_theHighlightIsTheRoutesPageWhoeverChangesIt() {
        const view = make()
        compare(selectedPages(view), ["general"])
        mouseClick(entry(view, "assistant"))
        compare(testNavigation.routeName, "assistant")
        compare(selectedPages(view), ["assistant"])
        // From elsewhere: the navigation alone.
        testNavigation.openPage("subtitles")
        compare(selectedPages(view), ["subtitles"])
        compare(view.pageLoader.item.page, "subtitles")
        routeSpy.clear()
        mouseClick(entry(view, "subtitles"))
        compare(routeSpy.count, 0)
    }

    function test_backLeavesForTheSessionAndRunsTheHookOnce() {
        const view = make()
        testNavigation.drawerName = "context"
        mouseClick(view.sidebar.backButton)
        compare(testNavigation.routeName, "workspace")
        compare(testNavigation.drawerName, "")
        compare(testSetup.leaveCount(), 1)
    }

    // --- general page and the restart prompt ----------------------------------------------

    function test_aNewLanguageIsWrittenThenTheRestartIsAsked() {
        const view = make()
        const page = view.pageLoader.item
        compare(page.language, "system")
        page.chooseLanguage("system")
        verify(!view.restartPrompt.isPresented)
        page.chooseLanguage("klingon")
        verify(!view.restartPrompt.isPresented)
        page.chooseLanguage("vi")
        compare(testSetup.storedLanguage(), "vi")
        tryVerify(() => view.restartPrompt.isPresented)
        // Later: the choice stays written, and the page shows it when it comes back.
        mouseClick(view.restartPrompt.cancelButton)
        verify(!view.restartPrompt.isPresented)
        compare(testSetup.restartCount(), 0)
        testNavigation.openPage("audio")
        testNavigation.openPage("general")
        tryVerify(() => view.pageLoader.item.language === "vi")
    }

    function test_thePromptsMessageFollowsTheSessionWhileOpen() {
        const view = make()
        testSetup.setSession("live")
        view.asksToRestart = true
        tryVerify(() => view.restartPrompt.isPresented)
        const message = findChild(view.restartPrompt, "dialogMessage")
        compare(message.text, Texts.tr("desktop.restart.messageLive"))
        testSetup.setSession("stopping")
        compare(message.text, Texts.tr("desktop.restart.message"))
        testSetup.setSession("paused")
        compare(message.text, Texts.tr("desktop.restart.messageLive"))
        testSetup.setSession("ended")
        compare(message.text, Texts.tr("desktop.restart.message"))
    }

    function test_confirmingWithNoSessionRestartsAtOnceWithoutTheHook() {
        const view = make()
        view.asksToRestart = true
        tryVerify(() => view.restartPrompt.isPresented)
        mouseClick(view.restartPrompt.confirmButton)
        compare(testNavigation.routeName, "workspace")
        tryVerify(() => testSetup.restartCount() === 1, 1000)
        compare(testSetup.leaveCount(), 0)
    }

    function test_aRestartWaitsUntilAStoppingSessionHasEnded() {
        const view = make()
        testSetup.setSession("live")
        view.asksToRestart = true
        tryVerify(() => view.restartPrompt.isPresented)
        mouseClick(view.restartPrompt.confirmButton)
        compare(testNavigation.routeName, "workspace")
        wait(200)
        compare(testSetup.restartCount(), 0)
        testSetup.setSession("stopping")
        wait(200)
        compare(testSetup.restartCount(), 0)
        testSetup.setSession("ended")
        tryVerify(() => testSetup.restartCount() === 1, 500)
        wait(100)
        compare(testSetup.restartCount(), 1)
    }

    // --- fast-action confirmations ----------------------------------------------------------

    function test_aConfirmedDeleteRemovesExactlyThatAction() {
        const view = make()
        const before = testSetup.fastActionIds()
        verify(before.indexOf("explain") >= 0)
        view.assistantConfirmation.askDelete({ id: "explain", icon: "lightbulb", name: "Explain this",
                                               prompt: "p", enabled: true })
        tryVerify(() => view.fastActionConfirmation.isPresented)
        compare(findChild(view.fastActionConfirmation, "dialogTitle").text,
                Texts.tr("desktop.ai.delete.title"))
        mouseClick(view.fastActionConfirmation.confirmButton)
        compare(testSetup.fastActionIds(), before.filter(id => id !== "explain"))
        verify(!view.assistantConfirmation.isAsked)
        tryVerify(() => !view.fastActionConfirmation.isPresented)
    }

    // Deleting a fast action by keyboard leaves the keys on the next row's delete button, on the
    // row before when it was the last, and on the add button once none is left.
    function test_aDeletedActionLeavesTheKeysOnTheRowThatFollows() {
        const view = make()
        testNavigation.openPage("assistant")
        tryVerify(() => view.pageLoader.item && view.pageLoader.item.page === "assistant")
        const page = view.pageLoader.item
        const deleteButton = (index) => page.rowRepeater.itemAt(index).deleteButton
        const deleteRow = (index) => {
            deleteButton(index).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => view.fastActionConfirmation.isPresented)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Space)
            tryVerify(() => !view.fastActionConfirmation.isPresented)
        }
        verify(testFastActions.count >= 3)
        const second = testSetup.fastActionIds()[1]
        deleteRow(0)
        tryVerify(() => deleteButton(0).activeFocus)
        compare(testSetup.fastActionIds()[0], second)
        verify(deleteButton(0).visualFocus)
        deleteRow(testFastActions.count - 1)
        tryVerify(() => deleteButton(testFastActions.count - 1).activeFocus)
        while (testFastActions.count > 1)
            deleteRow(0)
        deleteRow(0)
        compare(testFastActions.count, 0)
        tryVerify(() => page.addButton.activeFocus)
    }

    function test_restoreReplacesTheListAndCancelChangesNothing() {
        const view = make()
        const defaults = testSetup.fastActionIds()
        testSetup.keepOnly("correct")
        view.assistantConfirmation.askRestore()
        tryVerify(() => view.fastActionConfirmation.isPresented)
        mouseClick(view.fastActionConfirmation.cancelButton)
        verify(!view.assistantConfirmation.isAsked)
        compare(testSetup.fastActionIds(), ["correct"])
        view.assistantConfirmation.askRestore()
        tryVerify(() => view.fastActionConfirmation.isPresented)
        mouseClick(view.fastActionConfirmation.confirmButton)
        compare(testSetup.fastActionIds(), defaults)
        // Nothing asked: confirming does nothing.
        view.assistantConfirmation.confirm(testFastActions)
        compare(testSetup.fastActionIds(), defaults)
    }

    // The window's questions open on Cancel, drawn with its ring; Return and Enter act on the
    // button that has the keyboard, so Tab then Return on the confirming button confirms.
    function test_theQuestionsFollowReturnOnTheFocusedButton_data() {
        return [
            { tag: "restart, later", ask: "restart", key: Qt.Key_Return, tabs: 0 },
            { tag: "restart, restart now", ask: "restart", key: Qt.Key_Return, tabs: 1 },
            { tag: "restart, enter", ask: "restart", key: Qt.Key_Enter, tabs: 1 },
            { tag: "delete, cancel", ask: "delete", key: Qt.Key_Enter, tabs: 0 },
            { tag: "delete, delete", ask: "delete", key: Qt.Key_Return, tabs: 1 },
            { tag: "restore, restore", ask: "restore", key: Qt.Key_Return, tabs: 1 },
        ]
    }

    function test_theQuestionsFollowReturnOnTheFocusedButton(data) {
        const view = make()
        const defaults = testSetup.fastActionIds()
        testSetup.keepOnly(data.ask === "restore" ? "correct" : "explain")
        const dialog = data.ask === "restart" ? view.restartPrompt : view.fastActionConfirmation
        if (data.ask === "restart")
            view.asksToRestart = true
        else if (data.ask === "delete")
            view.assistantConfirmation.askDelete({ id: "explain", icon: "lightbulb",
                                                   name: "Explain this", prompt: "p", enabled: true })
        else
            view.assistantConfirmation.askRestore()
        tryVerify(() => dialog.isPresented)
        verify(dialog.cancelButton.activeFocus)
        verify(ring(dialog.cancelButton).shown)
        for (let i = 0; i < data.tabs; ++i)
            keyClick(Qt.Key_Tab)
        const confirms = data.tabs === 1
        verify((confirms ? dialog.confirmButton : dialog.cancelButton).visualFocus)
        keyClick(data.key)
        tryVerify(() => !dialog.isPresented)
        if (data.ask === "restart") {
            compare(testNavigation.routeName, confirms ? "workspace" : "general")
            tryVerify(() => testSetup.restartCount() === (confirms ? 1 : 0), 1000)
        } else if (data.ask === "delete") {
            compare(testSetup.fastActionIds(), confirms ? [] : ["explain"])
        } else {
            compare(testSetup.fastActionIds(), confirms ? defaults : ["correct"])
        }
    }

    // --- changelog ----------------------------------------------------------------------------

    function test_theChangelogClosesOnReturnAndEscapeButNotTheBackdrop() {
        const view = make()
        const row = view.pageLoader.item.changelogRow
        row.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(() => view.changelog.isPresented)
        verify(view.changelog.closeButton.activeFocus)
        keyClick(Qt.Key_Return)
        verify(!view.showsChangelog)
        tryVerify(() => row.activeFocus)
        verify(ring(row).shown)

        keyClick(Qt.Key_Space)
        tryVerify(() => view.changelog.isPresented)
        mouseClick(view.changelog, 5, 5)
        verify(view.showsChangelog)
        keyClick(Qt.Key_Escape)
        verify(!view.showsChangelog)
        tryVerify(() => row.activeFocus)
    }

    function test_theChangelogShowsItsStates() {
        let view = make(-1)
        view.showsChangelog = true
        tryVerify(() => view.changelog.isPresented)
        verify(findChild(view.changelog, "changelogUnavailable").visible)
        verify(!view.changelog.list.visible)

        view = make(0)
        view.showsChangelog = true
        tryVerify(() => view.changelog.isPresented)
        verify(!findChild(view.changelog, "changelogUnavailable").visible)
        verify(!view.changelog.list.visible)

        view = make(10)
        view.showsChangelog = true
        tryVerify(() => view.changelog.isPresented)
        verify(view.changelog.list.visible)
        verify(view.changelog.list.height <= 420)
        const first = findChild(view.changelog, "changelog.entry.1.10.0")
        verify(first)
        verify(first.Accessible.name.startsWith("Version 1.10.0, "))
        const changes = []
        collect(view.changelog, "entryChange", changes)
        compare(changes.length, 20)
        verify(changes.some(t => t.text === "<b>kept as written</b>" && t.textFormat === Text.PlainText))
        const dividers = []
        collect(view.changelog, "changelogDivider", dividers)
        compare(dividers.filter(d => d.visible).length, 9)
    }

    function collect(item, name, into) {
        if (item.objectName === name && into.indexOf(item) < 0)
            into.push(item)
        for (let i = 0; i < item.children.length; ++i)
            collect(item.children[i], name, into)
        if (item.contentItem && item.contentItem !== item && item.contentItem.children)
            collect(item.contentItem, name, into)
    }

    // --- guide ---------------------------------------------------------------------------------

    function test_onlyReturnClosesTheGuide() {
        const view = make()
        const button = view.pageLoader.item.guideButton
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(() => view.guide.isPresented)
        keyClick(Qt.Key_Escape)
        verify(view.showsGuide)
        mouseClick(view.guide, 5, 5)
        verify(view.showsGuide)
        // Tab stays inside the card.
        keyClick(Qt.Key_Tab)
        verify(view.guide.doneButton.activeFocus)
        keyClick(Qt.Key_Return)
        verify(!view.showsGuide)
        tryVerify(() => button.activeFocus)
        const steps = [1, 2, 3].map(n => findChild(view.guide, "guideStep" + n))
        verify(steps.every(s => s !== null))
        verify(steps[0].y < steps[1].y && steps[1].y < steps[2].y)
    }

    // --- keyboard ------------------------------------------------------------------------------

    function test_tabReachesEveryControlOfTheGeneralPageWithVisibleFocus() {
        const view = make()
        view.sidebar.backButton.forceActiveFocus(Qt.TabFocusReason)
        const wanted = ["desktop.settings.back", "desktop.settings.nav.general",
                        "desktop.settings.nav.audio", "desktop.settings.nav.subtitles",
                        "desktop.settings.nav.account", "desktop.settings.nav.assistant",
                        "desktop.general.language", "desktop.general.showOriginal",
                        "desktop.general.autoContext", "desktop.general.guide",
                        "desktop.websiteRow", "desktop.changelogRow"]
        const seen = []
        for (let i = 0; i < 20; ++i) {
            const item = testCase.Window.activeFocusItem
            verify(item)
            if (seen.indexOf(item.objectName) < 0) {
                seen.push(item.objectName)
                const focusRing = ring(item)
                if (item.objectName === "desktop.general.language")
                    verify(item.isFocused)
                else
                    verify(focusRing && focusRing.shown, item.objectName + " shows its focus")
            }
            keyClick(Qt.Key_Tab)
        }
        for (const name of wanted)
            verify(seen.indexOf(name) >= 0, name + " is reached by Tab")
    }

    function test_theSwitchesWriteTheirStores() {
        const view = make()
        const page = view.pageLoader.item
        const showOriginal = testDesktop.transcriptShowOriginal
        mouseClick(page.showOriginalSwitch)
        compare(testDesktop.transcriptShowOriginal, !showOriginal)
        const autoContext = testSettings.autoOptimizeContext
        page.autoContextSwitch.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(testSettings.autoOptimizeContext, !autoContext)
        // A change made elsewhere shows at once.
        testSettings.autoOptimizeContext = autoContext
        compare(page.autoContextSwitch.checked, autoContext)
    }

    // --- text sizes and window sizes ------------------------------------------------------------

    Component {
        id: sizedView
        Item {
            property alias view: inner
            DesktopSettingsView {
                id: inner
                anchors.fill: parent
                navigation: testNavigation
                account: null
                auth: null
                session: testSession
                virtualMic: null
                interpreter: null
                settings: testSettings
                desktop: testDesktop
                fastActions: testFastActions
                presenter: null
                actions: testActions
                update: testUpdate
            }
        }
    }

    function texts(item, into) {
        if (item.truncated !== undefined && item.visible && item.text !== undefined)
            into.push(item)
        for (let i = 0; i < item.children.length; ++i)
            texts(item.children[i], into)
        return into
    }

    // The page area of the smallest window (1024 x 700 less the title bar) and of the default.
    function test_theGeneralPageCutsNoTextAtEitherEndOfTheTextSizes_data() {
        return [
            { tag: "smallest text, minimum window", scale: 0.8, width: 1024, height: 650 },
            { tag: "largest text, minimum window", scale: 1.5, width: 1024, height: 650 },
            { tag: "largest text, default window", scale: 1.5, width: 1360, height: 830 },
        ]
    }
    function test_theGeneralPageCutsNoTextAtEitherEndOfTheTextSizes(data) {
        testSetup.reset(2)
        IceTextStyle.textScale = data.scale
        const holder = createTemporaryObject(sizedView, testCase, { width: data.width, height: data.height })
        tryVerify(() => holder.view.pageLoader.item !== null)
        waitForRendering(holder)
        const page = holder.view.pageLoader.item
        const cut = texts(page.column, []).filter(t => t.truncated).map(t => t.text)
        compare(cut, [])
        verify(page.column.width <= 720)
        // Each control sits centred on its row, also after the hints wrapped.
        for (const control of [page.languageSelect, page.showOriginalSwitch, page.autoContextSwitch]) {
            const row = control.parent.parent
            const centre = control.mapToItem(row, 0, control.height / 2).y
            verify(Math.abs(centre - row.height / 2) <= 1, control.objectName + " is centred on its row")
        }
        // A control reached by the keyboard below the fold is scrolled into view.
        page.changelogRow.forceActiveFocus(Qt.TabFocusReason)
        const top = page.changelogRow.mapToItem(page, 0, 0).y
        verify(top >= 0 && top + page.changelogRow.height <= page.height,
               "the focused row is in view at " + top)
        page.languageSelect.forceActiveFocus(Qt.TabFocusReason)
        if (testShotDir.length > 0) {
            const shot = grabImage(holder)
            shot.save(testShotDir + "/settings-general-" + data.width + "-" + data.scale + ".png")
        }
        IceTextStyle.textScale = 1
    }
}
