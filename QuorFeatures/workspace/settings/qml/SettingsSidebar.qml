import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Workspace

// The settings route's leading column: the title, the way back to the session and one entry
// per page. The highlight is read from the route alone, so it follows whoever changes it.
Rectangle {
    id: root

    required property DesktopNavigation navigation

    readonly property var entries: [
        { page: "general", text: "desktop.settings.page.general", symbol: "slider.horizontal.3", group: "" },
        { page: "audio", text: "desktop.settings.page.audio", symbol: "mic", group: "" },
        { page: "subtitles", text: "desktop.settings.page.subtitles", symbol: "captions.bubble", group: "" },
        { page: "account", text: "desktop.settings.page.account", symbol: "person", group: "desktop.settings.group.account" },
        { page: "assistant", text: "desktop.settings.page.assistant", symbol: "sparkles", group: "desktop.settings.group.assistant" }
    ]
    readonly property alias backButton: backButton

    implicitWidth: 220
    Layout.preferredWidth: 220
    Layout.minimumWidth: 220
    Layout.maximumWidth: 220
    Layout.fillHeight: true
    color: IceColor.surfaceSoft
    Accessible.role: Accessible.Pane
    Accessible.name: Texts.tr("desktop.settings.title")

    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 1
        color: IceColor.line
        Accessible.ignored: true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        anchors.topMargin: 25
        anchors.bottomMargin: 25
        spacing: 0

        Text {
            objectName: "sidebarTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 22
            text: Texts.tr("desktop.settings.title")
            textFormat: Text.PlainText
            font: IceTextStyle.cardTitle
            color: IceColor.ink
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        T.Button {
            id: backButton
            Layout.fillWidth: true
            Layout.bottomMargin: 20
            implicitHeight: Math.max(36, implicitContentHeight)
            leftPadding: 12
            rightPadding: 12
            focusPolicy: Qt.StrongFocus
            text: Texts.tr("desktop.settings.back")
            font: IceTextStyle.smallEmphasis
            Accessible.name: text
            AccessibilityID.id: "desktop.settings.back"
            IcePressable.returnKeys: true
            onClicked: root.navigation.backToSessionOpening("")

            contentItem: Row {
                spacing: 6
                IceSymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.left"
                    size: 14
                    color: IceColor.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: backButton.text
                    textFormat: Text.PlainText
                    font: backButton.font
                    color: IceColor.accent
                }
            }
            background: Rectangle {
                radius: 12
                color: IceColor.accentTint
            }
            IceFocusRing {
                shown: backButton.visualFocus
                shapeRadius: 12
            }
        }

        Repeater {
            model: root.entries

            delegate: ColumnLayout {
                id: entry
                required property var modelData
                readonly property bool isSelected: root.navigation.routeName === modelData.page

                Layout.fillWidth: true
                spacing: 0

                Text {
                    objectName: "groupHeading"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 25
                    Layout.bottomMargin: 8
                    visible: entry.modelData.group.length > 0
                    text: entry.modelData.group.length > 0 ? Texts.tr(entry.modelData.group) : ""
                    textFormat: Text.PlainText
                    font: IceTextStyle.metaSmall
                    color: IceColor.secondaryOnWhite
                    elide: Text.ElideRight
                }

                T.Button {
                    id: entryButton
                    Layout.fillWidth: true
                    Layout.bottomMargin: 3
                    implicitHeight: Math.max(40, implicitContentHeight)
                    leftPadding: 12
                    rightPadding: 12
                    focusPolicy: Qt.StrongFocus
                    text: Texts.tr(entry.modelData.text)
                    font: IceTextStyle.small
                    checkable: false
                    Accessible.name: text
                    Accessible.selectable: true
                    Accessible.selected: entry.isSelected
                    AccessibilityID.id: "desktop.settings.nav." + entry.modelData.page
                    IcePressable.returnKeys: true
                    onClicked: root.navigation.openPage(entry.modelData.page)

                    contentItem: Row {
                        spacing: 8
                        IceSymbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.modelData.symbol
                            size: 15
                            color: entry.isSelected ? IceColor.brandText : IceColor.muted
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entryButton.text
                            textFormat: Text.PlainText
                            font: entryButton.font
                            color: entry.isSelected ? IceColor.brandText : IceColor.muted
                        }
                    }
                    background: Rectangle {
                        objectName: "entryFill"
                        radius: 12
                        color: entry.isSelected ? IceColor.accentTint : "transparent"
                    }
                    IceFocusRing {
                        shown: entryButton.visualFocus
                        shapeRadius: 12
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
