import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Assistant

// The backend's shared library of ready-made fast actions: loading, the failure with a retry, or
// the items with an Add button each. It loads each time it is shown; everything it shows and does
// goes through the fast-actions model. Item names and descriptions are the backend's own text.
// Escape closes it.
FocusScope {
    id: root

    required property FastActionsModel actions

    signal closeRequested()

    // "failed", "list" or "loading".
    readonly property string state_: actions.libraryFailed ? "failed"
                                    : actions.hasLibrary ? "list" : "loading"
    readonly property alias closeButton: closeButton
    readonly property alias itemArea: itemArea
    readonly property bool scrolls: itemArea.scrolls

    function retry() { actions.startLoadingLibrary() }

    implicitWidth: 460
    implicitHeight: column.implicitHeight
    AccessibilityID.id: "desktop.ai.library.sheet"
    Accessible.role: Accessible.Dialog
    Accessible.name: Texts.tr("desktop.ai.library.title")

    Keys.onEscapePressed: (event) => {
        event.accepted = true
        root.closeRequested()
    }

    Component.onCompleted: actions.startLoadingLibrary()

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        Text {
            objectName: "libraryTitle"
            Layout.fillWidth: true
            text: Texts.tr("desktop.ai.library.title")
            textFormat: Text.PlainText
            font: IceTextStyle.dialogTitle
            color: IceColor.ink
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: Texts.tr("desktop.ai.library.description")
            textFormat: Text.PlainText
            font: IceTextStyle.small
            color: IceColor.muted
            wrapMode: Text.Wrap
        }

        IceNoticeCard {
            id: failedCard
            objectName: "libraryFailed"
            visible: root.state_ === "failed"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            tone: "error"
            systemImage: "exclamationmark.circle"
            message: Texts.tr("desktop.ai.library.failed")

            IceTextButton {
                id: retryButton
                role: "accent"
                text: Texts.tr("desktop.ai.retry")
                focusPolicy: Qt.StrongFocus
                AccessibilityID.id: "desktop.ai.library.retry"
                onClicked: root.retry()
            }
        }

        Item {
            objectName: "libraryLoading"
            visible: root.state_ === "loading"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.bottomMargin: 24
            implicitHeight: spinner.implicitHeight
            Accessible.role: Accessible.Indicator
            Accessible.name: Texts.tr("desktop.ai.library.title")
            IceSpinner {
                id: spinner
                anchors.centerIn: parent
                width: 18
                height: 18
                color: IceColor.accent
            }
        }

        // The items: as they are when they fit, else in a scrolling area that fills what is left.
        Flickable {
            id: itemArea
            readonly property bool scrolls: items.implicitHeight > height + 0.5
            visible: root.state_ === "list"
            objectName: scrolls ? "desktop.ai.library.list" : "libraryItems"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 6
            Layout.minimumHeight: 0
            implicitHeight: items.implicitHeight
            contentWidth: width
            contentHeight: items.implicitHeight
            clip: scrolls
            interactive: scrolls
            boundsBehavior: Flickable.StopAtBounds
            C.ScrollBar.vertical: C.ScrollBar { policy: itemArea.scrolls ? C.ScrollBar.AlwaysOn : C.ScrollBar.AlwaysOff }

            Column {
                id: items
                width: itemArea.width

                Repeater {
                    model: root.state_ === "list" ? root.actions.library : []

                    Item {
                        id: itemRow
                        required property var modelData
                        required property int index
                        readonly property bool added: (root.actions.actions, root.actions.isAddedId(modelData.id))
                        readonly property bool isLast: index === root.actions.library.length - 1

                        objectName: "libraryItem"
                        width: items.width
                        implicitHeight: rowLayout.implicitHeight + 28
                        height: implicitHeight

                        RowLayout {
                            id: rowLayout
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.topMargin: 14
                            spacing: 13

                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                Layout.preferredWidth: 36
                                Layout.preferredHeight: 36
                                radius: 12
                                color: IceColor.accentTint
                                border.color: IceColor.line
                                border.width: 1
                                Accessible.ignored: true
                                IceSymbol {
                                    objectName: "itemSymbol"
                                    anchors.centerIn: parent
                                    name: FastActionViewRules.symbol(itemRow.modelData.icon)
                                    size: 16
                                    color: IceColor.accent
                                }
                            }

                            ColumnLayout {
                                Layout.alignment: Qt.AlignTop
                                Layout.fillWidth: true
                                spacing: 4
                                Text {
                                    objectName: "itemName"
                                    Layout.fillWidth: true
                                    text: itemRow.modelData.name
                                    textFormat: Text.PlainText
                                    font: IceTextStyle.smallEmphasis
                                    color: IceColor.ink
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    objectName: "itemDescription"
                                    Layout.fillWidth: true
                                    text: itemRow.modelData.description
                                    textFormat: Text.PlainText
                                    font: IceTextStyle.small
                                    color: IceColor.muted
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    objectName: "itemUsage"
                                    Layout.fillWidth: true
                                    text: Texts.plural("desktop.ai.library.used %lld", itemRow.modelData.usageCount)
                                    textFormat: Text.PlainText
                                    font: IceTextStyle.small
                                    color: IceColor.secondaryOnWhite
                                    wrapMode: Text.Wrap
                                }
                            }

                            FastActionLabelButton {
                                AccessibilityID.id: "desktop.ai.library.add"
                                Layout.alignment: Qt.AlignTop
                                Layout.leftMargin: 8 - rowLayout.spacing
                                symbol: itemRow.added ? "checkmark" : "plus"
                                text: Texts.tr(itemRow.added ? "desktop.ai.library.added" : "desktop.ai.library.add")
                                // Every row's button reads the same; heard, it names what it adds.
                                Accessible.name: Texts.tr(itemRow.added ? "desktop.ai.library.addedNamed %@"
                                                                        : "desktop.ai.library.addNamed %@",
                                                          [itemRow.modelData.name])
                                enabled: !itemRow.added && !root.actions.isFull
                                focusPolicy: Qt.StrongFocus
                                onClicked: root.actions.addFromLibraryId(itemRow.modelData.id)
                            }
                        }

                        Rectangle {
                            objectName: "itemDivider"
                            visible: !itemRow.isLast
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 1
                            color: IceColor.lineSoft
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "libraryFooter"
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 8
            Item { Layout.fillWidth: true }
            FastActionLabelButton {
                id: closeButton
                text: Texts.tr("common.close")
                focusPolicy: Qt.StrongFocus
                AccessibilityID.id: "desktop.ai.library.close"
                onClicked: root.closeRequested()
            }
        }
    }
}
