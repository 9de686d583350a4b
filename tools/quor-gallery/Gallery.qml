import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QuorDesign

Window {
    id: window

    property bool screenshotMode: false
    // In screenshot mode only the section of this name is shown.
    property string only: ""
    readonly property var sectionNames: [
        "palette", "typography", "primary-button", "outline-button", "secondary-button",
        "tall-button", "text-button", "card", "chip", "brand-logo", "confirm-dialog",
        "icon-button", "notice-card", "search-field", "selectable-row", "size-tiles",
        "text-field", "toast", "subtitle-view", "select"
    ]
    function shows(name) { return !screenshotMode || only === name }
    function childNamed(item, name) {
        const children = item ? item.children : []
        for (let i = 0; i < children.length; ++i) {
            if (children[i].objectName === name)
                return children[i]
        }
        return null
    }

    width: 1000
    height: screenshotMode ? 1100 : 880
    visible: true
    color: IceColor.canvas
    title: "Quor design gallery"

    Component.onCompleted: IceToastTiming.visible = 1000000000

    component Labelled: ColumnLayout {
        property string caption
        default property alias item: holder.data
        spacing: 6
        Item {
            id: holder
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
        Text {
            text: parent.caption
            textFormat: Text.PlainText
            font: IceTextStyle.small
            color: IceColor.muted
        }
    }

    // A presented dialog holds the keyboard, so outside the screenshots each one
    // shows only when asked and closes on either button.
    component DialogHost: Rectangle {
        id: host
        default property alias dialog: holder.data
        width: 440; height: 320
        color: IceColor.canvas; border.color: IceColor.line
        IceOutlineButton {
            anchors.centerIn: parent
            width: 160
            visible: !window.screenshotMode
            text: "Show"
            onClicked: host.dialog[0].isPresented = true
        }
        Item { id: holder; anchors.fill: parent }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: sections.implicitHeight
        interactive: !window.screenshotMode
        contentY: 0

        ColumnLayout {
            id: sections
            width: parent.width
            spacing: 0

            GallerySection {
                name: "palette"; title: "Palette"; shown: window.shows(name)
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: ["ink", "muted", "secondaryOnWhite", "accent", "accentPressed", "onAccent",
                                "accentTint", "lineSelection", "brandText", "panelTopText", "canvas", "surface",
                                "surfaceSoft", "field", "panelTop", "micIdle", "micBorder", "avatar", "avatarText",
                                "line", "lineSoft", "line2", "divider", "errorBorder", "ripple", "wave", "scrim",
                                "sceneDark", "subtitleBox", "subtitleOriginal", "warningText", "warningOnDark",
                                "danger", "metaDot", "syncOff", "syncOffIcon", "chipBorder", "fieldIcon",
                                "captionTeal", "captionBlue", "captionGreen", "captionOrange", "captionPurple",
                                "captionRed", "badgeAppliedBackground", "badgeAppliedText", "badgeAppliedBorder",
                                "noticeWarningBackground", "noticeWarningBorder"]
                        Column {
                            required property string modelData
                            spacing: 2
                            Rectangle {
                                width: 104; height: 36; radius: 8
                                color: IceColor[modelData]
                                border.color: IceColor.line
                            }
                            Text {
                                text: modelData
                                font: IceTextStyle.metaSmall
                                color: IceColor.ink
                                width: 104
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }

            GallerySection {
                name: "typography"; title: "Text styles"; shown: window.shows(name)
                Flow {
                    Layout.fillWidth: true
                    spacing: 18
                    Repeater {
                        model: IceTextStyle.allCases()
                        Text {
                            required property string modelData
                            text: modelData + " " + IceTextStyle[modelData].pixelSize
                            textFormat: Text.PlainText
                            font: IceTextStyle[modelData]
                            color: IceColor.ink
                        }
                    }
                }
            }

            GallerySection {
                name: "primary-button"; title: "IcePrimaryButton"; shown: window.shows(name)
                focusSamples: [primaryFocus]
                GridLayout {
                    columns: 3
                    columnSpacing: 16
                    Labelled { caption: "normal"; IcePrimaryButton { width: 260; text: "Continue" } }
                    Labelled { caption: "pressed"; IcePrimaryButton { width: 260; text: "Continue"; down: true } }
                    Labelled { caption: "disabled"; IcePrimaryButton { width: 260; text: "Continue"; enabled: false } }
                    Labelled { caption: "loading"; IcePrimaryButton { width: 260; text: "Continue"; isLoading: true } }
                    Labelled { caption: "loading and disabled"; IcePrimaryButton { width: 260; text: "Continue"; isLoading: true; enabled: false } }
                    Labelled { caption: "destructive, pressed"; IcePrimaryButton { width: 260; text: "Delete account"; isDestructive: true; down: true } }
                    Labelled { caption: "two-line label"; IcePrimaryButton { width: 200; text: "A label long enough to take two lines" } }
                    Labelled { caption: "keyboard focus"; IcePrimaryButton { id: primaryFocus; width: 260; text: "Continue" } }
                }
            }

            GallerySection {
                name: "outline-button"; title: "IceOutlineButton"; shown: window.shows(name)
                focusSamples: [outlineFocus]
                RowLayout {
                    spacing: 16
                    Labelled { caption: "normal"; IceOutlineButton { width: 220; text: "Sign up instead" } }
                    Labelled { caption: "pressed"; IceOutlineButton { width: 220; text: "Sign up instead"; down: true } }
                    Labelled { caption: "disabled"; IceOutlineButton { width: 220; text: "Sign up instead"; enabled: false } }
                    Labelled { caption: "keyboard focus"; IceOutlineButton { id: outlineFocus; width: 220; text: "Sign up instead" } }
                }
            }

            GallerySection {
                name: "secondary-button"; title: "IceSecondaryButton"; shown: window.shows(name)
                focusSamples: [secondaryFocus]
                RowLayout {
                    spacing: 16
                    Labelled { caption: "normal"; IceSecondaryButton { width: 200; text: "Cancel" } }
                    Labelled { caption: "pressed"; IceSecondaryButton { width: 200; text: "Cancel"; down: true } }
                    Labelled { caption: "disabled"; IceSecondaryButton { width: 200; text: "Cancel"; enabled: false } }
                    Labelled { caption: "keyboard focus"; IceSecondaryButton { id: secondaryFocus; width: 200; text: "Cancel" } }
                }
            }

            GallerySection {
                name: "tall-button"; title: "IceTallButton"; shown: window.shows(name)
                focusSamples: [tallFocus, tallOutlineFocus]
                GridLayout {
                    columns: 4
                    columnSpacing: 16
                    Labelled { caption: "filled"; IceTallButton { width: 200; text: "Start"; kind: "filled" } }
                    Labelled { caption: "filled, pressed"; IceTallButton { width: 200; text: "Start"; kind: "filled"; down: true } }
                    Labelled { caption: "filled, loading"; IceTallButton { width: 200; text: "Start"; kind: "filled"; isLoading: true } }
                    Labelled { caption: "filled, disabled"; IceTallButton { width: 200; text: "Start"; kind: "filled"; enabled: false } }
                    Labelled { caption: "outline"; IceTallButton { width: 200; text: "Later"; kind: "outline"; label: IceTextStyle.actionLabelLarge } }
                    Labelled { caption: "outline, pressed"; IceTallButton { width: 200; text: "Later"; kind: "outline"; down: true } }
                    Labelled { caption: "outline, loading"; IceTallButton { width: 200; text: "Later"; kind: "outline"; isLoading: true } }
                    Labelled { caption: "outline, disabled"; IceTallButton { width: 200; text: "Later"; kind: "outline"; enabled: false } }
                    Labelled { caption: "filled, keyboard focus"; IceTallButton { id: tallFocus; width: 200; text: "Start"; kind: "filled" } }
                    Labelled { caption: "outline, keyboard focus"; IceTallButton { id: tallOutlineFocus; width: 200; text: "Later"; kind: "outline" } }
                }
            }

            GallerySection {
                name: "text-button"; title: "IceTextButton"; shown: window.shows(name)
                focusSamples: [textFocus]
                RowLayout {
                    spacing: 24
                    Labelled { caption: "accent"; IceTextButton { text: "Forgot password?"; role: "accent" } }
                    Labelled { caption: "muted"; IceTextButton { text: "Not now"; role: "muted" } }
                    Labelled { caption: "danger"; IceTextButton { text: "Delete"; role: "danger" } }
                    Labelled { caption: "pressed"; IceTextButton { text: "Forgot password?"; down: true } }
                    Labelled { caption: "disabled"; IceTextButton { text: "Forgot password?"; enabled: false } }
                    Labelled { caption: "keyboard focus"; IceTextButton { id: textFocus; text: "Forgot password?" } }
                    Labelled { caption: "44-point hit frame"; Rectangle { width: frameProbe.width; height: frameProbe.height; color: IceColor.lineSelection
                        IceTextButton { id: frameProbe; text: "Go" } } }
                }
            }

            GallerySection {
                name: "card"; title: "IceCard"; shown: window.shows(name)
                RowLayout {
                    spacing: 24
                    Labelled { caption: "radius 24, inset 16"
                        IceCard { Text { text: "Card content"; font: IceTextStyle.body; color: IceColor.ink } } }
                    Labelled { caption: "radius 24, inset 12"
                        IceCard { padding: 12; Text { text: "Compact card"; font: IceTextStyle.body; color: IceColor.ink } } }
                    Labelled { caption: "settings card, inset 0"
                        IceCard { radius: IceRadius.settingsCard; padding: 0
                            Rectangle { implicitWidth: 200; implicitHeight: 60; color: "transparent"; border.color: IceColor.lineSoft } } }
                }
            }

            GallerySection {
                name: "chip"; title: "IceChip"; shown: window.shows(name)
                RowLayout {
                    spacing: 24
                    Labelled { caption: "tint"; IceChip { text: "Subtitles"; style: "tint" } }
                    Labelled { caption: "onDark"
                        Rectangle { width: 140; height: 50; radius: 10; color: IceColor.sceneDark
                            IceChip { anchors.centerIn: parent; text: "Live"; style: "onDark" } } }
                }
            }

            GallerySection {
                name: "brand-logo"; title: "BrandLogo"; shown: window.shows(name)
                RowLayout {
                    spacing: 24
                    Labelled { caption: "28"; BrandLogo { size: 28 } }
                    Labelled { caption: "56"; BrandLogo { size: 56 } }
                    Labelled { caption: "96"; BrandLogo { size: 96 } }
                }
            }

            GallerySection {
                name: "confirm-dialog"; title: "IceConfirmDialog"; shown: window.shows(name)
                focusSamples: [safeDialog.cancelButton, safeDialog.confirmButton]

                RowLayout {
                    spacing: 16
                    Labelled { caption: "with message"
                        DialogHost {
                            IceConfirmDialog { anchors.fill: parent; isPresented: window.screenshotMode; title: "Restart the application?"
                                message: "Your settings take effect after a restart."; cancel: "Cancel"; confirm: "Restart"
                                onConfirmed: isPresented = false } } }
                    Labelled { caption: "destructive, keyboard-safe (Cancel focused)"
                        DialogHost {
                            IceConfirmDialog { id: safeDialog; anchors.fill: parent; isPresented: window.screenshotMode; title: "Delete all conversations?"
                                cancel: "Cancel"; confirm: "Delete"; confirmIsDestructive: true
                                keyboardSafeCancel: true; returnConfirms: false
                                onConfirmed: isPresented = false } } }
                }
                Labelled { caption: "narrow host (300)"
                    DialogHost { width: 300; height: 300
                        IceConfirmDialog { anchors.fill: parent; isPresented: window.screenshotMode; title: "Remove Vietnamese from the shared languages?"
                            message: "Viewers reading in this language will no longer see it."; cancel: "Keep"; confirm: "Remove"
                            onConfirmed: isPresented = false } } }
            }

            GallerySection {
                name: "icon-button"; title: "IceIconButton"; shown: window.shows(name)
                focusSamples: [iconFocus]
                GridLayout {
                    columns: 8
                    columnSpacing: 12
                    Repeater {
                        model: ["translucent", "surface", "accent", "tint", "neutral"]
                        Labelled {
                            required property string modelData
                            caption: modelData
                            Rectangle { width: 56; height: 56; color: IceColor.surfaceSoft
                                IceIconButton { anchors.centerIn: parent; systemImage: "gearshape"; accessibilityLabel: "Settings"; style: parent.parent.parent.modelData } }
                        }
                    }
                    Labelled { caption: "selected"; IceIconButton { systemImage: "arrow.left.arrow.right"; accessibilityLabel: "Swap"; isSelected: true } }
                    Labelled { caption: "looks disabled"; IceIconButton { systemImage: "xmark"; accessibilityLabel: "Close"; looksDisabled: true } }
                    Labelled { caption: "disabled"; IceIconButton { systemImage: "xmark"; accessibilityLabel: "Close"; enabled: false } }
                    Labelled { caption: "28 in 44 hit"; Rectangle { width: 44; height: 44; color: IceColor.lineSelection
                        IceIconButton { systemImage: "xmark"; accessibilityLabel: "Close"; diameter: 28; style: "neutral" } } }
                    Labelled { caption: "rounded 10"; IceIconButton { systemImage: "eye"; accessibilityLabel: "Show"; shape: "rounded"; cornerRadius: 10; style: "tint"; diameter: 40 } }
                    Labelled { caption: "56"; IceIconButton { systemImage: "mic"; accessibilityLabel: "Microphone"; diameter: 56; style: "accent" } }
                    Labelled { caption: "keyboard focus"; IceIconButton { id: iconFocus; systemImage: "xmark"; accessibilityLabel: "Close"; diameter: 28 } }
                }
            }

            GallerySection {
                name: "notice-card"; title: "IceNoticeCard"; shown: window.shows(name)
                ColumnLayout {
                    spacing: 16
                    IceNoticeCard { Layout.preferredWidth: 520; tone: "info"; systemImage: "info.circle"
                        message: "We sent a reset link to ana@example.com." }
                    IceNoticeCard { Layout.preferredWidth: 520; tone: "warning"; systemImage: "pause.circle"
                        message: "Live translation is paused."; dismissLabel: "Dismiss"; dismissAction: function() {} }
                    IceNoticeCard { Layout.preferredWidth: 520; tone: "error"; systemImage: "exclamationmark.circle"
                        message: "We couldn't load your account. Check your connection and try again, or sign out and back in if it keeps happening."
                        IceOutlineButton { Layout.fillWidth: false; text: "Retry" }
                    }
                }
            }

            GallerySection {
                name: "search-field"; title: "IceSearchField"; shown: window.shows(name)
                RowLayout {
                    spacing: 16
                    Labelled { caption: "empty"; IceSearchField { width: 280; prompt: "Search languages" } }
                    Labelled { caption: "with query"; IceSearchField { width: 280; prompt: "Search languages"; text: "viet" } }
                }
            }

            GallerySection {
                name: "selectable-row"; title: "IceSelectableRow"; shown: window.shows(name)
                focusSamples: [rowFocus]
                Rectangle {
                    implicitWidth: 420
                    implicitHeight: rows.implicitHeight + 16
                    radius: 16
                    color: IceColor.surface
                    ColumnLayout {
                        id: rows
                        x: 16; y: 8
                        width: 388
                        spacing: 0
                        IceSelectableRow { title: "English"; subtitle: "English"; isSelected: true }
                        IceSelectableRow { title: "Vietnamese"; subtitle: "Tiếng Việt" }
                        IceSelectableRow { id: rowFocus; title: "Automatic (keyboard focus)" }
                        IceSelectableRow { title: "Arabic"; subtitle: "العربية"; isDisabled: true }
                        IceSelectableRow { title: "French"; subtitle: "Français"; isDisabled: true; isSelected: true }
                    }
                }
            }

            GallerySection {
                name: "size-tiles"; title: "IceSizeTiles"; shown: window.shows(name)
                focusSamples: [window.childNamed(focusTiles, "size.small")]
                IceSizeTiles {
                    id: focusTiles
                    Layout.preferredWidth: 480
                    options: [
                        { value: "small", label: "Small (keyboard focus)", sampleSize: 14, accessibilityIdentifier: "size.small" },
                        { value: "medium", label: "Medium", sampleSize: 18, accessibilityIdentifier: "size.medium" },
                        { value: "large", label: "Large", sampleSize: 22, accessibilityIdentifier: "size.large" },
                    ]
                    selection: "medium"
                }
                IceSizeTiles {
                    Layout.preferredWidth: 480
                    options: [
                        { value: 1, label: "Normal", sampleSize: 16, accessibilityIdentifier: "a" },
                        { value: 2, label: "Huge", sampleSize: 60, accessibilityIdentifier: "b" },
                    ]
                    selection: 3
                }
            }

            GallerySection {
                id: fieldSection
                name: "text-field"; title: "IceTextField"; shown: window.shows(name)
                focusSamples: [focusedField.input, revealField.revealButton]
                IceFocusState { id: fieldFocus }
                GridLayout {
                    columns: 2
                    columnSpacing: 24
                    rowSpacing: 12
                    Labelled { caption: "empty with icon"; IceTextField { width: 320; placeholder: "E-mail"; systemImage: "envelope"; kind: "email" } }
                    Labelled { caption: "focused"; IceTextField { id: focusedField; width: 320; placeholder: "E-mail"; systemImage: "envelope"; kind: "email"
                        focusState: fieldFocus; field: "focused"; text: "ana@example.com" } }
                    Labelled { caption: "password, hidden (reveal button takes keyboard focus)"; IceTextField { id: revealField; width: 320; placeholder: "Password"; systemImage: "lock"; kind: "password"
                        text: "secret"; showPasswordLabel: "Show password"; hidePasswordLabel: "Hide password" } }
                    Labelled { caption: "password, revealed"; IceTextField { width: 320; placeholder: "Password"; systemImage: "lock"; kind: "password"
                        text: "secret"; showPasswordLabel: "Show password"; hidePasswordLabel: "Hide password"; isRevealed: true } }
                    Labelled { caption: "error"; IceTextField { width: 320; placeholder: "E-mail"; systemImage: "envelope"; kind: "email"; text: "ana@"
                        error: "Enter a valid e-mail address. This message is long so that it wraps under the box." } }
                    Labelled { caption: "no icon"; IceTextField { width: 320; placeholder: "Type DELETE to confirm"; kind: "keyword" } }
                }
            }

            GallerySection {
                name: "toast"; title: "IceToast"; shown: window.shows(name)
                RowLayout {
                    spacing: 16
                    Labelled { caption: "inset 0"
                        Rectangle { width: 360; height: 140; color: IceColor.surfaceSoft; border.color: IceColor.line
                            IceToast { anchors.fill: parent; message: "Context applied: Medicine" } } }
                    Labelled { caption: "inset 40, long message"
                        Rectangle { width: 360; height: 180; color: IceColor.surfaceSoft; border.color: IceColor.line
                            IceToast { anchors.fill: parent; bottomInset: 40
                                message: "A longer message that is wider than the host, so it wraps onto a second line" } } }
                }
            }

            GallerySection {
                name: "subtitle-view"; title: "SubtitleView"; shown: window.shows(name)
                GridLayout {
                    columns: 2
                    columnSpacing: 16
                    rowSpacing: 12
                    Labelled { caption: "centred, original shown, medium"
                        Rectangle { width: 420; height: 200; color: IceDesktop.subtitlePreviewBackdrop
                            SubtitleView { anchors.bottom: parent.bottom; width: parent.width
                                style: ({ fontSize: "medium", showOriginal: true, backgroundOpacity: 0.7 })
                                lines: [
                                    { id: "1", isLive: false, original: { text: "Good morning everyone", language: "en" }, translation: { text: "Chào buổi sáng mọi người", language: "vi" } },
                                    { id: "2", isLive: true, original: { text: "Let's begin", language: "en" }, translation: { text: "Chúng ta bắt đầu nhé", language: "vi" } }
                                ] } } }
                    Labelled { caption: "leading, right to left, notice"
                        Rectangle { width: 420; height: 200; color: IceDesktop.subtitlePreviewBackdrop
                            SubtitleView { anchors.bottom: parent.bottom; width: parent.width; alignment: "leading"
                                notice: "Microphone is muted"
                                style: ({ fontSize: "small", showOriginal: true, backgroundOpacity: 0.85 })
                                lines: [
                                    { id: "1", isLive: false, original: { text: "Welcome to the meeting", language: "en" }, translation: { text: "مرحبا بكم في الاجتماع", language: "ar" } }
                                ] } } }
                    Labelled { caption: "fills frame, point size 24"
                        Rectangle { width: 420; height: 160; color: IceDesktop.subtitlePreviewBackdrop
                            SubtitleView { anchors.fill: parent; fillsFrame: true; pointSize: 24; alignment: "leading"
                                lines: [ { id: "1", isLive: true, original: { text: "", language: null }, translation: { text: "Một dòng phụ đề lớn", language: "vi" } } ] } } }
                    Labelled { caption: "compact, clipped"
                        Rectangle { width: 420; height: 160; color: IceDesktop.subtitlePreviewBackdrop
                            SubtitleView { anchors.centerIn: parent; width: 300; height: 48; compact: true
                                lines: [
                                    { id: "1", original: { text: "" }, translation: { text: "An older line that will be cut at the top" } },
                                    { id: "2", original: { text: "" }, translation: { text: "Another line" } },
                                    { id: "3", original: { text: "" }, translation: { text: "The newest line" } }
                                ] } } }
                    Labelled { caption: "empty (padding only)"
                        Rectangle { width: 420; height: 60; color: IceDesktop.subtitlePreviewBackdrop
                            SubtitleView { anchors.centerIn: parent; width: 200 } } }
                }
            }

            GallerySection {
                name: "select"; title: "IceSelect"; shown: window.shows(name)
                focusSamples: [selectFocus]
                hoverSample: selectHover
                onVisibleChanged: if (visible && window.screenshotMode) openSelect.openMenu()
                RowLayout {
                    spacing: 16
                    Labelled { caption: "regular"; IceSelect { label: "Language"; selectedID: "vi"
                        options: [{ id: "en", title: "English" }, { id: "vi", title: "Tiếng Việt" }] } }
                    Labelled { caption: "compact"; IceSelect { label: "Size"; size: "compact"; selectedID: "m"; textStyle: IceTextStyle.small
                        options: [{ id: "s", title: "Small" }, { id: "m", title: "Medium" }] } }
                    Labelled { caption: "fills width"; IceSelect { width: 220; label: "Model"; fillsWidth: true; selectedID: "a"
                        options: [{ id: "a", title: "Fast" }, { id: "b", title: "Thorough" }] } }
                    Labelled { caption: "disabled"; IceSelect { label: "Language"; enabled: false; selectedID: "en"
                        options: [{ id: "en", title: "English" }] } }
                    Labelled { caption: "hover"; IceSelect { id: selectHover; label: "Language"; selectedID: "en"
                        options: [{ id: "en", title: "English" }] } }
                    Labelled { caption: "keyboard focus"; IceSelect { id: selectFocus; label: "Language"; selectedID: "en"
                        options: [{ id: "en", title: "English" }] } }
                    Labelled { caption: "no match, open"; Item { implicitWidth: openSelect.width; implicitHeight: 140
                        IceSelect { id: openSelect; label: "Level"; selectedID: "zz"
                            options: [{ id: "1", title: "Original only" }, { id: "2", title: "Both" }, { id: "3", title: "Translation only" }] } } }
                }
            }
        }
    }
}
