import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Share

// The sheet that hands the running session's share out: progress while the share is created; then
// the code, the join address, a QR code of the join link, the copy button, the viewer languages
// and three notes; the reason and a retry button when creating failed. A view over the share
// model with two pieces of state of its own: whether the link was just copied, and where focus is.
FocusScope {
    id: root

    required property ShareModel share
    // The live session's pair; an empty source is automatic detection.
    property string pairSource: ""
    property string pairTarget: "en"
    // The room the sheet has; the phase area scrolls beyond it less 100.
    property real maxHeight: 800

    property bool isCopied: false
    property bool copyFailed: false
    // Named in every text's lookup, so the texts follow a change of language. Empty until the
    // share texts have their localizer: their lookups are calls, which a binding does not watch.
    readonly property string language: texts.localizer ? Texts.language : ""
    readonly property string phase: share.phase
    // The phase with its code, so a new code counts as a change.
    readonly property string phaseKey: share.phase + "/" + share.groupedCode + "/" + share.errorKind
    readonly property alias closeButton: closeButton
    readonly property alias phaseArea: phaseArea
    readonly property alias copyButton: copyButton
    readonly property alias okButton: okButton
    readonly property alias retryButton: retryButton
    readonly property alias languagesSection: languagesSection
    readonly property alias confirmation: confirmation

    // Sent just before an action of the user changes the sheet's height (the copied
    // confirmation, a language removed or added, an apply's failure). From then on the presenter
    // keeps the sheet's bottom edge where it is until the phase changes, and a scrolled phase
    // area its content's bottom: what lies below the change, the languages and Apply, stays
    // under the pointer.
    signal holdingBottom()
    property bool _holdsBottom: false
    // While held: where the phase content's bottom stands, in the sheet's parent.
    property real _heldBottom: 0
    function _contentBottom() {
        return y + phaseArea.mapToItem(root, 0, 0).y + phaseArea.contentHeight - phaseArea.contentY
    }
    function holdBottom() {
        _heldBottom = _contentBottom()
        _holdsBottom = true
        holdingBottom()
    }
    // Scrolls what the sheet's own bottom edge cannot keep in place.
    function _keepBottom() {
        if (!_holdsBottom)
            return
        const top = y + phaseArea.mapToItem(root, 0, 0).y
        const wanted = top + phaseArea.contentHeight - _heldBottom
        phaseArea.contentY = Math.max(0, Math.min(phaseArea.contentHeight - phaseArea.height, wanted))
    }
    onYChanged: _keepBottom()

    function close() { share.isSheetPresented = false }
    function copyLink() {
        holdBottom()
        const keyboard = copyButton.visualFocus
        if (!ShareClipboard.copy(share.joinLink)) {
            copyFailed = true
            Announcer.announce(copyFailedText, copyFailedText.text)
            return
        }
        copyFailed = false
        isCopied = true
        Announcer.announce(copiedCard, Texts.trIn(root.language, "desktop.share.copied"))
        okButton.forceActiveFocus(keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    function confirmCopied() {
        holdBottom()
        const keyboard = okButton.visualFocus
        isCopied = false
        copyButton.forceActiveFocus(keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    onPhaseKeyChanged: {
        isCopied = false
        copyFailed = false
        _holdsBottom = false
    }

    implicitWidth: 470
    implicitHeight: column.implicitHeight + 52
    AccessibilityID.id: "share.sheet"
    Accessible.role: Accessible.Dialog
    Accessible.name: Texts.trIn(root.language, "desktop.share.title")

    // Escape closes unless a removal confirmation is up (it takes its own keys); Return is the
    // copied confirmation's OK, else Apply while it may.
    Keys.onEscapePressed: (event) => {
        if (share.hasRemovalWarning)
            return
        event.accepted = true
        root.close()
    }
    function defaultAction(event) {
        if (root.phase === "ready" && root.isCopied) {
            event.accepted = true
            root.confirmCopied()
        } else if (root.phase === "ready" && languagesSection.visible
                   && languagesSection.applyHoldsReturn) {
            event.accepted = true
            root.holdBottom()
            share.applyLanguages()
        }
    }
    Keys.onReturnPressed: (event) => defaultAction(event)
    Keys.onEnterPressed: (event) => defaultAction(event)

    // Modal: opens on its first control, and the keys stay on its controls, in view.
    IceFocusTrap {
        scope: root
        active: root.visible
    }

    ShareTexts {
        id: texts
        localizer: Texts.localizer
    }

    Rectangle {
        anchors.fill: parent
        color: IceColor.surface
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 26
        anchors.bottomMargin: 26
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                Layout.fillWidth: true
                text: Texts.trIn(root.language, "desktop.share.title")
                textFormat: Text.PlainText
                font: IceTextStyle.dialogTitle
                color: IceColor.ink
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            IceIconButton {
                id: closeButton
                systemImage: "xmark"
                accessibilityLabel: Texts.trIn(root.language, "common.close")
                diameter: 32
                shape: "circle"
                style: "surface"
                AccessibilityID.id: "share.close"
                onClicked: root.close()
            }
        }

        // Fits, or scrolls below the cap.
        Flickable {
            id: phaseArea
            Layout.fillWidth: true
            readonly property real cap: Math.max(0, root.maxHeight - 100)
            readonly property bool scrolls: phaseContent.implicitHeight > cap
            Layout.preferredHeight: Math.min(phaseContent.implicitHeight, cap)
            contentWidth: width
            contentHeight: phaseContent.implicitHeight
            clip: scrolls
            interactive: scrolls
            boundsBehavior: Flickable.StopAtBounds
            C.ScrollBar.vertical: C.ScrollBar { policy: phaseArea.scrolls ? C.ScrollBar.AlwaysOn : C.ScrollBar.AlwaysOff }
            onContentHeightChanged: root._keepBottom()
            onHeightChanged: root._keepBottom()
            onMovementEnded: root._heldBottom = root._contentBottom()

            Item {
                id: phaseContent
                width: phaseArea.width
                implicitHeight: root.phase === "ready" ? ready.implicitHeight
                              : root.phase === "error" ? errorView.implicitHeight + 24
                              : creating.implicitHeight + 42

                // Creating (also idle).
                ColumnLayout {
                    id: creating
                    visible: root.phase === "idle" || root.phase === "creating"
                    y: 24
                    width: parent.width
                    spacing: 12
                    IceSpinner {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 18
                        implicitHeight: 18
                        color: IceColor.muted
                        Accessible.ignored: true
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: Texts.trIn(root.language, "desktop.share.creating")
                        textFormat: Text.PlainText
                        font: IceTextStyle.small
                        color: IceColor.muted
                        AccessibilityID.id: "share.creating"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                // Error.
                ColumnLayout {
                    id: errorView
                    visible: root.phase === "error"
                    y: 24
                    width: parent.width
                    spacing: 12
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 44
                        implicitHeight: 44
                        radius: 16
                        color: IceColor.accentTint
                        border.color: IceColor.line
                        Accessible.ignored: true
                        IceSymbol {
                            anchors.centerIn: parent
                            name: "square.and.arrow.up"
                            size: 18
                            color: IceColor.brandText
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: Texts.trIn(root.language, "desktop.share.error")
                        textFormat: Text.PlainText
                        font: IceTextStyle.sheetHeadline
                        color: IceColor.ink
                        wrapMode: Text.Wrap
                        AccessibilityID.id: "share.error"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: Texts.trIn(root.language,
                                         ({ network: "desktop.share.errorReason.network",
                                            notReady: "share.error.notReady",
                                            rateLimited: "share.error.rateLimited" })[share.errorKind]
                                         ?? "desktop.share.errorReason.network")
                        textFormat: Text.PlainText
                        font: IceTextStyle.small
                        color: IceColor.muted
                        wrapMode: Text.Wrap
                    }
                    IcePrimaryButton {
                        id: retryButton
                        Layout.alignment: Qt.AlignHCenter
                        Layout.fillWidth: false
                        Layout.topMargin: 4
                        text: Texts.trIn(root.language, "share.retry")
                        AccessibilityID.id: "share.retry"
                        onClicked: share.retry()
                    }
                }

                // Ready.
                ColumnLayout {
                    id: ready
                    visible: root.phase === "ready"
                    width: parent.width
                    spacing: 16

                    Text {
                        Layout.fillWidth: true
                        text: Texts.trIn(root.language, "desktop.share.body")
                        textFormat: Text.PlainText
                        font: IceTextStyle.small
                        color: IceColor.muted
                        wrapMode: Text.Wrap
                    }

                    Rectangle {
                        implicitWidth: pillRow.implicitWidth + 20
                        implicitHeight: 22
                        radius: 11
                        color: share.isReconnecting ? IceColor.noticeWarningBackground : IceColor.accentTint
                        RowLayout {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                implicitWidth: 7
                                implicitHeight: 7
                                radius: 3.5
                                color: share.isReconnecting ? IceColor.warningText : IceColor.accent
                                Accessible.ignored: true
                            }
                            Text {
                                text: Texts.trIn(root.language,
                                                 share.isReconnecting ? "desktop.share.reconnecting"
                                                                      : "desktop.share.sharing")
                                textFormat: Text.PlainText
                                font: IceTextStyle.smallEmphasis
                                color: share.isReconnecting ? IceColor.warningText : IceColor.brandText
                                AccessibilityID.id: "share.badge"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 22
                        Rectangle {
                            visible: share.hasQRImage
                            implicitWidth: 150
                            implicitHeight: 150
                            radius: 16
                            color: IceColor.surface
                            border.color: IceColor.line
                            AccessibilityID.id: "share.qr"
                            Accessible.role: Accessible.Graphic
                            Accessible.name: Texts.trIn(root.language, "desktop.share.qrLabel")
                            ShareQRItem {
                                objectName: "shareQRImage"
                                anchors.fill: parent
                                anchors.margins: 12
                                image: share.qrImage
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                Layout.fillWidth: true
                                text: share.hostLine
                                textFormat: Text.PlainText
                                font: IceTextStyle.metaSmall
                                color: IceColor.secondaryOnWhite
                                elide: Text.ElideRight
                                AccessibilityID.id: "share.host"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                text: Texts.trIn(root.language, "desktop.share.codeLabel")
                                textFormat: Text.PlainText
                                font: IceTextStyle.dockMeta
                                color: IceColor.muted
                            }
                            Text {
                                text: share.groupedCode
                                textFormat: Text.PlainText
                                font: IceTextStyle.shareCode
                                color: IceColor.ink
                                AccessibilityID.id: "share.code"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: share.spelledCode
                                Accessible.description: share.groupedCode
                            }
                            Text {
                                Layout.fillWidth: true
                                text: Texts.trIn(root.language, "desktop.share.enterCode")
                                textFormat: Text.PlainText
                                font: IceTextStyle.metaSmall
                                color: IceColor.muted
                                wrapMode: Text.Wrap
                            }
                        }
                    }

                    IceOutlineButton {
                        id: copyButton
                        visible: !root.isCopied
                        Layout.fillWidth: true
                        text: Texts.trIn(root.language, "desktop.share.copy")
                        AccessibilityID.id: "share.copy"
                        Accessible.name: text
                        onClicked: root.copyLink()
                    }
                    Text {
                        id: copyFailedText
                        visible: root.copyFailed && !root.isCopied
                        Layout.fillWidth: true
                        text: Texts.trIn(root.language, "desktop.share.copyFailed")
                        textFormat: Text.PlainText
                        font: IceTextStyle.small
                        color: IceColor.danger
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }

                    Rectangle {
                        id: copiedCard
                        visible: root.isCopied
                        Layout.fillWidth: true
                        implicitHeight: copiedColumn.implicitHeight + 28
                        radius: 13
                        color: IceColor.surfaceSoft
                        border.color: IceColor.line
                        AccessibilityID.id: "share.toast"
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: Texts.trIn(root.language, "desktop.share.copied")
                        ColumnLayout {
                            id: copiedColumn
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 6
                            Text {
                                Layout.fillWidth: true
                                text: Texts.trIn(root.language, "desktop.share.copied")
                                textFormat: Text.PlainText
                                font: IceTextStyle.smallEmphasis
                                color: IceColor.ink
                            }
                            Text {
                                Layout.fillWidth: true
                                text: Texts.trIn(root.language, "desktop.share.copiedBody")
                                textFormat: Text.PlainText
                                font: IceTextStyle.small
                                color: IceColor.muted
                                wrapMode: Text.Wrap
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                spacing: 0
                                Item { Layout.fillWidth: true }
                                IceOutlineButton {
                                    id: okButton
                                    Layout.fillWidth: false
                                    text: Texts.trIn(root.language, "share.ok")
                                    AccessibilityID.id: "share.toast.ok"
                                    Accessible.name: text
                                    onClicked: root.confirmCopied()
                                }
                            }
                        }
                    }

                    MacShareLanguagesSection {
                        id: languagesSection
                        Layout.fillWidth: true
                        share: root.share
                        texts: texts
                        pairTarget: root.pairTarget
                        isCopied: root.isCopied
                        onEditing: root.holdBottom()
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: notes.implicitHeight + 24
                        radius: 13
                        color: IceColor.surfaceSoft
                        ColumnLayout {
                            id: notes
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            anchors.topMargin: 12
                            anchors.bottomMargin: 12
                            spacing: 5
                            Repeater {
                                model: [texts.pairNote(root.pairSource, root.pairTarget, root.language),
                                        Texts.trIn(root.language, "desktop.share.note.reconnect"),
                                        Texts.trIn(root.language, "desktop.share.note.end")]
                                delegate: Text {
                                    required property string modelData
                                    Layout.fillWidth: true
                                    text: modelData
                                    textFormat: Text.PlainText
                                    font: IceTextStyle.small
                                    color: IceColor.muted
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    IceConfirmDialog {
        id: confirmation
        anchors.fill: parent
        title: texts.confirmTitle(share.removalWarning, root.language)
        message: texts.confirmBody(share.removalWarning,
                                   share.defaultLanguage !== "" ? share.defaultLanguage : root.pairTarget,
                                   root.language)
        cancel: Texts.trIn(root.language, "shareLanguages.confirm.cancel")
        confirm: Texts.trIn(root.language, "shareLanguages.confirm.remove")
        confirmIsDestructive: false
        returnConfirms: false
        keyboardSafeCancel: true
        cancelIdentifier: "share.languages.confirm.cancel"
        confirmIdentifier: "share.languages.confirm.remove"
        onConfirmed: {
            root.holdBottom()
            share.confirmRemoval()
        }
        // Every other way of closing it is a cancel.
        onIsPresentedChanged: if (!isPresented && share.hasRemovalWarning) share.cancelRemoval()
    }
    // Assigned, not bound: the dialog writes false itself when it is dismissed.
    Connections {
        target: root.share
        function onLanguagesChanged() { confirmation.isPresented = root.share.hasRemovalWarning }
    }
}
