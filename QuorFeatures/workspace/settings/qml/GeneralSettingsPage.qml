import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Workspace

// The general page: the interface language, two switches of the experience, the way to the
// guide, the web site, the changelog and the version.
SettingsPageScaffold {
    id: root

    required property SettingsStore settings
    required property DesktopSettingsStore desktop
    required property DesktopActions actions
    required property AppUpdateModel update
    // The choice the drop-down shows, from the stored override when the page comes on screen.
    required property string language

    signal askToRestart()
    signal showGuide()
    signal showChangelog()

    readonly property alias languageSelect: languageSelect
    readonly property alias showOriginalSwitch: showOriginalSwitch
    readonly property alias autoContextSwitch: autoContextSwitch
    readonly property alias guideButton: guideButton
    readonly property alias websiteRow: websiteRow
    readonly property alias changelogRow: changelogRow

    // A choice other than the one shown writes the override, then asks to restart.
    function chooseLanguage(id) {
        if (id !== "system" && id !== "vi" && id !== "en")
            return
        if (id === root.language)
            return
        root.language = id
        root.actions.applyInterfaceLanguage(id)
        root.askToRestart()
    }

    page: "general"
    title: "desktop.general.title"
    description: "desktop.general.description"

    SettingsSection {
        title: "desktop.general.section.language"
        SettingsRow {
            title: "desktop.general.interfaceLanguage"
            hint: "desktop.general.interfaceLanguage.hint"
            IceSelect {
                id: languageSelect
                label: Texts.tr("desktop.general.interfaceLanguage")
                selectedID: root.language
                options: [
                    { id: "system", title: Texts.tr("desktop.general.language.system") },
                    { id: "vi", title: Texts.tr("desktop.general.language.vi") },
                    { id: "en", title: Texts.tr("desktop.general.language.en") }
                ]
                size: "regular"
                textStyle: IceTextStyle.small
                identifier: "desktop.general.language"
                fillsWidth: false
                onSelected: (id) => root.chooseLanguage(id)
            }
        }
    }

    SettingsSection {
        title: "desktop.general.section.experience"
        SettingsRow {
            title: "desktop.general.showOriginal"
            hint: "desktop.general.showOriginal.hint"
            SettingsSwitch {
                id: showOriginalSwitch
                title: "desktop.general.showOriginal"
                checked: root.desktop.transcriptShowOriginal
                AccessibilityID.id: "desktop.general.showOriginal"
                onToggled: root.desktop.transcriptShowOriginal = checked
            }
        }
        SettingsDivider {}
        SettingsRow {
            title: "desktop.general.autoContext"
            hint: "desktop.general.autoContext.hint"
            SettingsSwitch {
                id: autoContextSwitch
                title: "desktop.general.autoContext"
                checked: root.settings.autoOptimizeContext
                AccessibilityID.id: "desktop.general.autoContext"
                onToggled: root.settings.autoOptimizeContext = checked
            }
        }
    }

    SettingsHelpCard {
        icon: "questionmark.circle"
        title: "desktop.general.firstSession"
        hint: "desktop.general.firstSession.hint"
        SettingsSecondaryButton {
            id: guideButton
            title: "desktop.general.viewGuide"
            symbol: "arrow.right"
            AccessibilityID.id: "desktop.general.guide"
            onClicked: root.showGuide()
        }
    }

    component Line: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: IceColor.line
        Accessible.ignored: true
    }

    component LinkRow: T.Button {
        id: link
        property string titleKey
        default property alias trailing: trailingSlot.data

        Layout.fillWidth: true
        implicitHeight: Math.max(44, implicitContentHeight)
        focusPolicy: Qt.StrongFocus
        padding: 0
        text: Texts.tr(titleKey)
        Accessible.name: text
        IcePressable.returnKeys: true

        contentItem: RowLayout {
            spacing: 16
            Text {
                Layout.fillWidth: true
                text: link.text
                textFormat: Text.PlainText
                font: IceTextStyle.smallEmphasis
                color: IceColor.ink
                elide: Text.ElideRight
            }
            RowLayout {
                id: trailingSlot
                spacing: 4
            }
        }
        // The whole row takes clicks.
        background: Rectangle {
            color: "transparent"
        }
        IceFocusRing {
            shown: link.visualFocus
            shapeRadius: 6
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0
        Line {}
        LinkRow {
            id: websiteRow
            titleKey: "about.website"
            AccessibilityID.id: "desktop.websiteRow"
            Accessible.description: root.actions.websiteHost
            onClicked: root.actions.openWebsite()
            Text {
                text: root.actions.websiteHost
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.accent
            }
            IceSymbol {
                name: "arrow.up.right"
                size: 11
                color: IceColor.accent
            }
        }
        Line {}
        LinkRow {
            id: changelogRow
            titleKey: "changelog.title"
            AccessibilityID.id: "desktop.changelogRow"
            onClicked: root.showChangelog()
            IceSymbol {
                name: "chevron.right"
                size: 13
                color: IceColor.metaDot
            }
        }
    }

    ColumnLayout {
        objectName: "desktop.versionRow"
        Layout.fillWidth: true
        Layout.topMargin: 22
        spacing: 0
        Accessible.role: Accessible.StaticText
        Accessible.name: Texts.tr("desktop.general.version") + ", " + root.update.currentVersion

        Line {}
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 15
            spacing: 16
            Text {
                Layout.fillWidth: true
                text: Texts.tr("desktop.general.version")
                textFormat: Text.PlainText
                font: IceTextStyle.meta
                color: IceColor.muted
            }
            Text {
                objectName: "desktop.versionValue"
                text: root.update.currentVersion
                textFormat: Text.PlainText
                font: IceTextStyle.meta
                color: IceColor.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
