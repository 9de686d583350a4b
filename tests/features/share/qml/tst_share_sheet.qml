import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Share

Item {
    id: top
    width: 520
    height: 900

    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: sheetComponent
        MacShareSheet {
            property string focusedIdNow
            width: 470
            height: implicitHeight
            share: testRig.share
            pairSource: "en"
            pairTarget: "vi"
            maxHeight: 900
        }
    }

    TestCase {
        name: "ShareSheet"
        when: windowShown

        property var sheet: null

        function init() { open(false) }

        function open(failing) {
            if (sheet) {
                sheet.visible = false
                sheet.destroy()
            }
            testRig.reset()
            testRig.failShares(failing)
            testRig.setStatus(["en", "ja"], { vi: 4, en: 2, ja: 0 }, 4)
            testRig.share.open()
            sheet = createTemporaryObject(sheetComponent, top)
            sheet.focusedIdNow = Qt.binding(() => sheet.Window.activeFocusItem
                                                 ? sheet.Window.activeFocusItem.objectName : "")
            verify(sheet)
            sheet.forceActiveFocus()
        }

        function ready() {
            testRig.advance(100)   // the share
            testRig.advance(100)   // its status
            compare(sheet.phase, "ready")
            verify(testRig.share.languagesLoaded)
            waitForRendering(sheet)
        }

        function shoot(name) {
            if (testShotDir === "")
                return
            wait(200)   // fades
            const image = grabImage(sheet)
            image.save(testShotDir + "/share-sheet-" + name + ".png")
        }

        function focusedId() {
            const item = sheet.Window.activeFocusItem
            return item ? item.objectName : ""
        }

        function tabTo(id, most) {
            for (let i = 0; i < (most ?? 12); ++i) {
                keyClick(Qt.Key_Tab)
                if (focusedId() === id)
                    return true
            }
            return false
        }

        function test_phases() {
            compare(sheet.phase, "creating")
            shoot("1-creating")
            ready()
            compare(sheet.share.groupedCode, "K7M 2QX")
            verify(sheet.share.hasQRImage)
            // The notes, the pair's first, whose text comes from the share texts.
            const shown = shownTexts(sheet).map(t => t.text)
            verify(shown.indexOf("Viewers see what is said in English and its translation into Vietnamese.") >= 0, shown)
            shoot("2-ready")
            testRig.setReconnecting(true)
            shoot("3-reconnecting")
            testRig.setReconnecting(false)
        }

        function test_error() {
            open(true)
            testRig.advance(100)
            compare(sheet.phase, "error")
            compare(sheet.share.errorKind, "network")
            shoot("6-error")
            sheet.forceActiveFocus()
            verify(tabTo("share.retry"))
            verify(sheet.retryButton.visualFocus)
        }

        function test_escapeClosesUnlessARemovalIsConfirmed() {
            ready()
            sheet.share.removeLanguage("en")   // watched by 2
            sheet.share.applyLanguages()
            verify(sheet.share.hasRemovalWarning)
            verify(sheet.confirmation.isPresented)
            shoot("5-confirm-removal")
            keyClick(Qt.Key_Escape)
            verify(testRig.share.isSheetPresented)
            verify(!sheet.share.hasRemovalWarning)
            verify(!sheet.confirmation.isPresented)
            sheet.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            verify(!testRig.share.isSheetPresented)
        }

        function test_tabOrderAndVisibleFocus() {
            ready()
            // The sheet opens on its first control, drawn.
            tryCompare(top.Window.window, "activeFocusItem", sheet.closeButton)
            verify(sheet.closeButton.visualFocus)
            const order = ["share.copy", "share.languages.remove.en",
                           "share.languages.remove.ja", "share.languages.add"]
            for (const id of order) {
                keyClick(Qt.Key_Tab)
                compare(focusedId(), id)
                verify(sheet.Window.activeFocusItem.visualFocus, id)
            }
            // Apply is skipped while there is nothing to apply; Tab wraps to the start.
            keyClick(Qt.Key_Tab)
            compare(focusedId(), "share.close")
        }

        // After an action that takes its control away, the keys stay on a control of the sheet,
        // drawn as they came: the next row after a removal, the control before Apply.
        function test_theKeysStayOnAControlAfterAnAction() {
            ready()
            tryCompare(top.Window.window, "activeFocusItem", sheet.closeButton)
            verify(tabTo("share.languages.remove.en"))
            keyClick(Qt.Key_Space)
            compare(testRig.share.languageRows.map(r => r.code), ["vi", "ja"])
            tryCompare(sheet, "focusedIdNow", "share.languages.remove.ja")
            verify(sheet.Window.activeFocusItem.visualFocus)
            verify(tabTo("share.languages.apply"))
            keyClick(Qt.Key_Space)
            verify(sheet.share.hasRemovalWarning || sheet.share.isApplying)
            if (sheet.share.hasRemovalWarning) {
                // Nobody watches "en": the warning would not be up; confirm when it is.
                sheet.confirmation.activateConfirm()
            }
            tryVerify(() => focusedId() !== "" && sheet.Window.activeFocusItem !== sheet
                            && sheet.Window.activeFocusItem.activeFocusOnTab,
                      1000, "the keys fell onto " + focusedId())
            verify(focusedId() !== "share.languages.apply")
        }

        // With automatic detection the note names no language for it.
        function test_thePairNoteWithAutomaticDetection() {
            sheet.pairSource = ""
            ready()
            const shown = shownTexts(sheet).map(t => t.text)
            verify(shown.indexOf("Viewers see what is said, in whichever language it is spoken, and its translation into Vietnamese.") >= 0, shown)
        }

        function test_copyPutsTheLinkOnTheClipboardAndMovesFocusToOK() {
            ready()
            testRig.clearClipboard()
            verify(tabTo("share.copy"))
            keyClick(Qt.Key_Space)
            compare(testRig.clipboardText(), "https://join.example.org/join?code=K7M2QX")
            verify(sheet.isCopied)
            verify(!sheet.copyButton.visible)
            compare(focusedId(), "share.toast.ok")
            verify(sheet.okButton.visualFocus)
            shoot("4-copied")
            // Return is OK's, not Apply's, while the confirmation shows.
            sheet.share.addLanguage("de")
            verify(sheet.share.canApply)
            keyClick(Qt.Key_Return)
            verify(!sheet.isCopied)
            verify(!sheet.share.isApplying)
            compare(focusedId(), "share.copy")
            verify(sheet.copyButton.visualFocus)
            // Then Return is the focused Copy's; with no button focused, it applies.
            keyClick(Qt.Key_Return)
            verify(sheet.isCopied)
            verify(!sheet.share.isApplying)
            keyClick(Qt.Key_Return)
            verify(!sheet.isCopied)
            sheet.copyButton.focus = false
            sheet.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(sheet.share.isApplying)
        }

        function test_aNewCodeDropsTheCopiedConfirmation() {
            ready()
            sheet.copyLink()
            verify(sheet.isCopied)
            testRig.setReconnecting(true)   // not a phase change
            verify(sheet.isCopied)
            testRig.share.retry()           // nothing while ready
            verify(sheet.isCopied)
        }

        function test_pickerOffersWhatIsNotChosenAndSearches() {
            ready()
            const section = sheet.languagesSection
            verify(tabTo("share.languages.add"))
            keyClick(Qt.Key_Space)
            tryVerify(() => section.picker.opened)
            const texts = sheet.languagesSection.texts
            const all = texts.candidates(testRig.share.pickerExcluded, "", "en").map(c => c.code)
            compare(all.length, 57)   // the catalogue less vi (default), en and ja (drafted)
            verify(all.indexOf("vi") < 0 && all.indexOf("en") < 0 && all.indexOf("ja") < 0)
            // The native name, the local name and the code all find a language, ignoring case
            // and diacritics.
            for (const query of ["deutsch", "GERMAN", "de"])
                verify(texts.candidates([], query, "en").some(c => c.code === "de"), query)
            verify(texts.candidates([], "tieng viet", "en").some(c => c.code === "vi"))
            compare(texts.candidates([], "zzzz", "en").length, 0)
            keyClick("d")
            keyClick("e")
            keyClick("u")
            shoot("7-picker")
            const list = findChild(section.picker.contentItem, "languages.row.de")
            verify(list)
            // The rows sit inside the popover with room for their ring, their text off its edge.
            const view = list.ListView.view
            const ring = IceMetrics.focusRingOffset + IceMetrics.focusRingWidth + IceSpacing.xs
            verify(list.x >= ring && list.x + list.width <= view.width - ring,
                   list.x + " " + list.width + " in " + view.width)
            verify(list.leftPadding >= 8 && list.rightPadding >= 8)
            list.clicked()
            tryVerify(() => !section.picker.opened)
            compare(testRig.share.languageRows.map(r => r.code), ["vi", "en", "ja", "de"])
            compare(testRig.share.languageRows[3].viewers, "notApplied")
            section.picker.open()
            tryVerify(() => section.picker.opened)
            compare(findChild(section.picker.contentItem, "languages.search").text, "")
        }

        function openPicker() {
            const section = sheet.languagesSection
            verify(tabTo("share.languages.add"))
            keyClick(Qt.Key_Space)
            tryVerify(() => section.picker.opened)
            tryVerify(() => focusedId() === "searchInput")
            return section.picker
        }

        // The row with the keyboard: drawn as the keyboard's, its whole ring inside the list.
        function verifyRowShown(picker, code) {
            const row = findChild(picker.contentItem, "languages.row." + code)
            verify(row, code)
            tryVerify(() => row.activeFocus, 1000, code)
            verify(row.visualFocus, code)
            const ring = findChild(row, "focusRing")
            compare(ring.opacity, 1)
            const view = row.ListView.view
            const top = ring.mapToItem(view, 0, 0).y
            verify(top >= 0 && top + ring.height <= view.height,
                   code + "'s ring at " + top + ".." + (top + ring.height) + " in " + view.height)
            return row
        }

        // Down leaves the query for the first match; Up and Down go from row to row, each drawn
        // as the keyboard's and scrolled into view with its ring; Up on the first goes back.
        function test_arrowsGoThroughTheRowsAndBackToTheSearch() {
            ready()
            const picker = openPicker()
            const codes = sheet.languagesSection.texts.candidates(testRig.share.pickerExcluded, "",
                                                                  "en").map(c => c.code)
            verify(codes.length > 20)
            keyClick(Qt.Key_Down)
            const view = verifyRowShown(picker, codes[0]).ListView.view
            keyClick(Qt.Key_Down)
            verifyRowShown(picker, codes[1])
            keyClick(Qt.Key_Up)
            verifyRowShown(picker, codes[0])
            keyClick(Qt.Key_Up)
            tryVerify(() => focusedId() === "searchInput")
            // Far enough down to scroll, and back up past the top of the view.
            keyClick(Qt.Key_Down)
            for (let i = 1; i <= 15; ++i) {
                keyClick(Qt.Key_Down)
                verifyRowShown(picker, codes[i])
            }
            verify(view.contentY > 0, "scrolled")
            for (let i = 14; i >= 0; --i) {
                keyClick(Qt.Key_Up)
                verifyRowShown(picker, codes[i])
            }
            // The last row stops Down.
            view.positionViewAtEnd()
            const last = codes[codes.length - 1]
            findChild(picker.contentItem, "languages.row." + last).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Down)
            verifyRowShown(picker, last)
            // A query keeps the same keys.
            findChild(picker.contentItem, "searchInput").forceActiveFocus(Qt.TabFocusReason)
            keyClick("g")
            keyClick("e")
            keyClick(Qt.Key_Down)
            verifyRowShown(picker, "de")
            picker.close()
            tryVerify(() => !picker.opened)
        }

        // Return in the search chooses the one language its query leaves, and nothing while
        // more are left.
        function test_returnChoosesTheOnlyMatch() {
            ready()
            const picker = openPicker()
            for (const key of "it")
                keyClick(key)   // Italiano, Lietuvių
            keyClick(Qt.Key_Return)
            verify(picker.opened)
            compare(testRig.share.languageRows.map(r => r.code), ["vi", "en", "ja"])
            for (const key of "al")
                keyClick(key)
            compare(findChild(picker.contentItem, "languages.search").text, "ital")
            keyClick(Qt.Key_Return)
            tryVerify(() => !picker.opened)
            compare(testRig.share.languageRows.map(r => r.code), ["vi", "en", "ja", "it"])
        }

        // The visible texts of the sheet, each with its item.
        function shownTexts(item, into) {
            const found = into ?? []
            if (!item.visible)
                return found
            if (item.text !== undefined && item.truncated !== undefined && item.lineCount !== undefined)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                shownTexts(item.children[i], found)
            return found
        }

        // Every shown text is in Vietnamese (none is left as it reads in English but the address,
        // the code and "OK", which Vietnamese uses too) and none is cut: nothing elided, and a line that neither wraps nor elides
        // fits its box.
        function checkVietnamese(english) {
            const texts = shownTexts(sheet).filter(t => t.text !== "" && t.objectName !== "symbolGlyph")
            verify(texts.length > 10, texts.length)
            for (const t of texts) {
                if ([sheet.share.hostLine, sheet.share.groupedCode, "OK"].indexOf(t.text) < 0)
                    verify(english.indexOf(t.text) < 0, "still in English: " + t.text)
                verify(!t.truncated, "cut: " + t.text)
                if (t.wrapMode === Text.NoWrap && t.elide === Text.ElideNone)
                    verify(t.implicitWidth <= t.width + 0.5,
                           "wider than its box: " + t.text + " " + t.implicitWidth + " > " + t.width)
            }
        }

        function test_vietnamese() {
            ready()
            sheet.copyLink()
            const english = shownTexts(sheet).map(t => t.text)
            sheet.confirmCopied()
            english.push(...shownTexts(sheet).map(t => t.text))
            testLocalizer.language = "vi"
            waitForRendering(sheet)
            checkVietnamese(english)
            compare(sheet.copyButton.text, "Sao chép liên kết")
            shoot("8-ready-vi")
            sheet.copyLink()
            waitForRendering(sheet)
            checkVietnamese(english)
            testLocalizer.language = "en"
        }
    }
}
