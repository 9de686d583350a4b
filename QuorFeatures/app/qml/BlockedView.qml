import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.App

// The whole window while the remote configuration blocks this build: why, and for an update
// with a known address one button that opens it. The server's message is shown as sent.
Rectangle {
    id: root

    // "forceUpdate" or "killSwitch"
    property string kind: "forceUpdate"
    // The update address or the kill switch's message; undefined when there is none.
    property var payload: undefined

    readonly property bool isUpdate: kind === "forceUpdate"
    readonly property bool hasPayload: payload !== undefined && payload !== null
    readonly property bool hasButton: isUpdate && hasPayload
    // The last click found no browser to open the address: the user is told to open it.
    property bool openFailed: false
    onPayloadChanged: openFailed = false

    color: IceColor.canvas
    // The keyboard starts on the way out when there is one, else on the message.
    Component.onCompleted: {
        if (hasButton)
            updateButton.forceActiveFocus(Qt.TabFocusReason)
        else
            body.forceActiveFocus(Qt.TabFocusReason)
    }

    ColumnLayout {
        id: stack
        objectName: "blockedStack"
        anchors.centerIn: parent
        width: Math.min(420, root.width) - 80
        spacing: 16

        IceSymbol {
            Layout.alignment: Qt.AlignHCenter
            name: root.isUpdate ? "arrow.down.circle" : "pause.circle"
            size: IceTextStyle.largeSymbol.pixelSize
            color: IceColor.accent
            Accessible.ignored: true
        }
        Text {
            objectName: "blockedTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font: IceTextStyle.sheetTitle
            color: IceColor.ink
            text: Texts.tr(root.isUpdate ? "blocked.update.title" : "blocked.killSwitch.title")
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        // Focusable, so that the keyboard and a screen reader reach why the window is blocked
        // also when the screen has no button.
        Text {
            id: body
            objectName: "blockedBody"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font: IceTextStyle.body
            color: IceColor.muted
            text: !root.isUpdate && root.hasPayload ? String(root.payload)
                  : Texts.tr(root.isUpdate ? "blocked.update.body" : "blocked.killSwitch.body")
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.focusable: true

            IceFocusRing {
                shapeRadius: 4
                shown: body.activeFocus
            }
        }
        IcePrimaryButton {
            id: updateButton
            objectName: "blockedUpdateButton"
            visible: root.hasButton
            text: Texts.tr("blocked.update.button")
            Accessible.name: text
            onClicked: root.openFailed = !ServerLinks.open(String(root.payload))
        }
    }

    // Below the stack, which stays where it was under the pointer; selectable, so that the address
    // can be copied into a browser.
    TextEdit {
        objectName: "blockedOpenFailed"
        anchors.top: stack.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: stack.horizontalCenter
        width: stack.width
        visible: root.hasButton && root.openFailed
        readOnly: true
        selectByMouse: true
        activeFocusOnPress: false
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font: IceTextStyle.small
        color: IceColor.danger
        selectionColor: IceColor.withOpacity(IceColor.accent, 0.25)
        selectedTextColor: IceColor.ink
        text: root.hasButton ? Texts.tr("blocked.update.openFailed %@", [String(root.payload)]) : ""
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}
