import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// The frame of the workspace's side drawers: a dimmed scrim over the rest of the workspace and a
// 530 wide panel at the trailing edge with a header (title, subtitle, close button), a scrolling
// body and a footer. The close button, a click on the scrim and Escape all call closeRequested;
// what closing means is the owner's affair.
FocusScope {
    id: root

    property string title
    property string subtitle
    // Anything with text(key); keys are shown as they are without one.
    default property alias content: body.data
    property alias footer: footerHolder.data
    readonly property alias closeButton: closeButton
    readonly property alias panel: panel

    signal closeRequested()

    // Tab and Backtab stay inside the panel: the drawer is modal.
    function moveFocus(forward) {
        if (!focusTrap.moveFocus(forward))
            closeButton.forceActiveFocus(Qt.TabFocusReason)
    }

    IceFocusTrap {
        id: focusTrap
        scope: panel
        active: root.visible
    }

    anchors.fill: parent
    focus: true
    Keys.onEscapePressed: event => {
        event.accepted = true
        root.closeRequested()
    }
    Component.onCompleted: Qt.callLater(() => closeButton.forceActiveFocus(Qt.OtherFocusReason))

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "drawerScrim"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: IceColor.scrim
            Accessible.ignored: true
            MouseArea {
                anchors.fill: parent
                onClicked: root.closeRequested()
            }
        }

        Rectangle {
            id: panel
            Layout.preferredWidth: 530
            Layout.fillHeight: true
            color: IceColor.surface
            AccessibilityID.id: "desktop.drawer"
            Accessible.role: Accessible.Pane
            // Clicks on the panel outside a control stay here.
            MouseArea {
                anchors.fill: parent
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.topMargin: 22
                    Layout.bottomMargin: 22
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        Text {
                            objectName: "drawerTitle"
                            Layout.fillWidth: true
                            text: root.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: IceTextStyle.sheetTitle
                            color: IceColor.ink
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            objectName: "drawerSubtitle"
                            Layout.fillWidth: true
                            text: root.subtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: IceTextStyle.small
                            color: IceColor.muted
                        }
                    }

                    T.AbstractButton {
                        id: closeButton
                        Layout.alignment: Qt.AlignTop
                        Layout.leftMargin: 8
                        implicitWidth: 44
                        implicitHeight: 44
                        focusPolicy: Qt.StrongFocus
                        AccessibilityID.id: "desktop.drawer.close"
                        Accessible.role: Accessible.Button
                        Accessible.name: Texts.tr("desktop.drawer.close")
                        onClicked: root.closeRequested()
                        IcePressable.returnKeys: true
                        contentItem: Item {
                            Rectangle {
                                anchors.centerIn: parent
                                width: 30
                                height: 30
                                radius: 15
                                color: closeButton.down ? IceColor.lineSoft : "transparent"
                                border.width: closeButton.activeFocus ? 2 : 0
                                border.color: IceColor.accent
                            }
                            IceSymbol {
                                anchors.centerIn: parent
                                name: "xmark"
                                size: 15
                                color: IceColor.muted
                            }
                        }
                        background: Item {}
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: IceColor.line
                    Accessible.ignored: true
                }

                ScrollView {
                    id: scroll
                    objectName: "drawerBody"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: availableWidth
                    ScrollBar.vertical.policy: ScrollBar.AsNeeded

                    ColumnLayout {
                        id: body
                        x: 24
                        y: 18
                        width: scroll.availableWidth - 48
                        spacing: 0
                    }
                    // Room below the content for its bottom padding.
                    contentHeight: body.implicitHeight + 36
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: IceColor.line
                    Accessible.ignored: true
                }

                Item {
                    id: footerHolder
                    objectName: "drawerFooter"
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.topMargin: 16
                    Layout.bottomMargin: 16
                    implicitHeight: childrenRect.height
                }
            }

            // The hairline along the panel's leading edge.
            Rectangle {
                width: 1
                height: parent.height
                color: IceColor.line
                Accessible.ignored: true
            }
        }
    }
}
