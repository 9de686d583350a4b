import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.App

// Tells the user the application cannot hear the microphone or the other applications' sound,
// with the one button that fixes each: a panel with a line per row (`card`) or one compact line
// (`banner`). Escape, like the close button, closes it.
FocusScope {
    id: root

    // Rows as the workspace model gives them: kind, action, descriptionKey, title, symbol,
    // rowIdentifier, actionIdentifier, busy.
    property var rows: []
    property bool isRequestingMicrophone: false
    // "card" or "banner"
    property string style: "card"
    property string bannerMessageKey: "desktop.permissions.message"

    // A row's button, by the row's kind and action.
    signal perform(string kind, string action)
    signal dismiss()

    implicitWidth: surface.implicitWidth
    implicitHeight: surface.implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.tr("desktop.audio.section.permissions")
    AccessibilityID.id: AccessibilityIDs.desktop.permissionCard

    Keys.onEscapePressed: root.dismiss()

    IceCard {
        id: surface
        anchors.fill: parent
        radius: 24
        padding: root.style === "banner" ? 12 : 16

        contentItem: Loader {
            sourceComponent: root.style === "banner" ? bannerForm : cardForm
        }
    }

    Component {
        id: cardForm
        ColumnLayout {
            spacing: 12

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                IceSymbol {
                    name: "lock.shield"
                    size: 16
                    color: IceColor.accent
                }
                Text {
                    text: Texts.tr("desktop.audio.section.permissions")
                    textFormat: Text.PlainText
                    font: IceTextStyle.cardTitle
                    color: IceColor.ink
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                Loader { sourceComponent: closeButton }
            }

            Text {
                Layout.fillWidth: true
                text: Texts.tr("desktop.permissions.message")
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.muted
                wrapMode: Text.Wrap
            }

            Column {
                id: rowColumn
                Layout.fillWidth: true
                spacing: 12
            Repeater {
                model: root.rows
                RowLayout {
                    required property var modelData
                    objectName: modelData.rowIdentifier
                    width: rowColumn.width
                    spacing: 12
                    Accessible.role: Accessible.Grouping
                    Accessible.name: Texts.tr(modelData.descriptionKey)

                    IceSymbol {
                        Layout.preferredWidth: 20
                        name: modelData.kind === "microphone" ? "mic.fill" : "speaker.wave.2.fill"
                        size: 16
                        color: IceColor.accent
                    }
                    Text {
                        Layout.fillWidth: true
                        text: Texts.tr(modelData.descriptionKey)
                        textFormat: Text.PlainText
                        font: IceTextStyle.small
                        color: IceColor.ink
                        wrapMode: Text.Wrap
                    }
                    Item { Layout.minimumWidth: 8 }
                    PermissionButton { row: modelData }
                }
            }
            }
        }
    }

    Component {
        id: bannerForm
        RowLayout {
            spacing: 12

            IceSymbol {
                name: "lock.shield"
                size: 16
                color: IceColor.accent
            }
            Text {
                objectName: "bannerMessage"
                Layout.fillWidth: true
                text: Texts.tr(root.bannerMessageKey)
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.ink
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { Layout.minimumWidth: 8 }
            Row {
                spacing: 12
            Repeater {
                model: root.rows
                Item {
                    required property var modelData
                    objectName: modelData.rowIdentifier
                    implicitWidth: bannerButton.implicitWidth
                    implicitHeight: bannerButton.implicitHeight
                    Accessible.role: Accessible.Grouping
                    Accessible.name: Texts.tr(modelData.descriptionKey)
                    PermissionButton {
                        id: bannerButton
                        anchors.fill: parent
                        row: parent.modelData
                    }
                }
            }
            }
            Loader { sourceComponent: closeButton }
        }
    }

    Component {
        id: closeButton
        IceIconButton {
            systemImage: "xmark"
            accessibilityLabel: Texts.tr("common.close")
            diameter: 32
            shape: "circle"
            style: "neutral"
            AccessibilityID.id: AccessibilityIDs.desktop.permissionCardClose
            onClicked: root.dismiss()
            Keys.onSpacePressed: root.dismiss()
        }
    }

    component PermissionButton: T.Button {
        id: button
        property var row
        objectName: row.actionIdentifier
        text: Texts.tr(row.title)
        enabled: !row.busy
        opacity: row.busy ? 0.6 : down ? 0.75 : 1
        focusPolicy: Qt.StrongFocus
        leftPadding: 12
        rightPadding: 12
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: Math.max(44, implicitContentHeight)
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: root.perform(row.kind, row.action)
        IcePressable.returnKeys: true

        contentItem: Row {
            spacing: 6
            IceSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: button.row.symbol
                size: 14
                color: IceColor.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                font: IceTextStyle.smallEmphasis
                color: IceColor.accent
            }
        }
        background: Rectangle {
            radius: 12
            color: IceColor.surface
            border.width: 1
            border.color: IceColor.line
            IceFocusRing {
                shown: button.visualFocus
                shapeRadius: 12
            }
        }
    }
}
