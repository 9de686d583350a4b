import QtQuick
import QtQuick.Layouts
import QuorDesign

// The first-run introduction: what the product does, which permissions it needs, how to begin,
// with a page indicator and back and next buttons. The view never completes the onboarding
// itself: leaving the last page forwards calls `finished`.
Rectangle {
    id: root

    // An OnboardingModel; only its platform is read.
    required property var model
    property int page: 0

    signal finished()

    function back() { page = Math.max(page - 1, 0) }
    function next() {
        if (page > 1) {
            finished()
            return
        }
        page = page + 1
    }

    color: IceColor.canvas
    implicitWidth: 390
    implicitHeight: 720

    component PermissionRow: RowLayout {
        property string symbol
        property string text
        Layout.fillWidth: true
        spacing: 12
        IceSymbol {
            Layout.preferredWidth: 28
            Layout.alignment: Qt.AlignTop
            name: parent.symbol
            size: 20
            color: IceColor.accent
        }
        Text {
            Layout.fillWidth: true
            text: parent.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: IceTextStyle.body
            color: IceColor.ink
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(460, root.width) - 64
        height: root.height - 64
        spacing: 24

        Item { Layout.fillHeight: true }

        ColumnLayout {
            objectName: "introPage"
            visible: root.page === 0
            Layout.fillWidth: true
            spacing: 12
            IceSymbol {
                Layout.alignment: Qt.AlignHCenter
                name: "captions.bubble"
                size: 36
                color: IceColor.accent
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "QuorTranslate"
                textFormat: Text.PlainText
                font: IceTextStyle.largeTitle
                color: IceColor.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: Texts.tr("onboarding.intro.body")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: IceTextStyle.body
                color: IceColor.muted
            }
        }

        ColumnLayout {
            objectName: "permissionsPage"
            visible: root.page === 1
            Layout.fillWidth: true
            spacing: 16
            Text {
                Layout.fillWidth: true
                text: Texts.tr("onboarding.permissions.title")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: IceTextStyle.sheetTitle
                color: IceColor.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            PermissionRow {
                symbol: "mic.fill"
                text: Texts.tr("onboarding.permissions.microphone")
            }
            PermissionRow {
                objectName: "systemAudioRow"
                visible: root.model.platformName === "macos"
                symbol: "speaker.wave.2.fill"
                text: Texts.tr("onboarding.permissions.systemAudio")
            }
            IcePrimaryButton {
                objectName: "requestSystemAudio"
                visible: root.model.platformName === "macos" && root.model.canRequestSystemAudio
                text: Texts.tr("onboarding.permissions.requestSystemAudio")
                Accessible.name: text
                onClicked: root.model.requestSystemAudio()
            }
            PermissionRow {
                objectName: "broadcastRow"
                visible: root.model.platformName !== "macos"
                symbol: "rectangle.dashed.badge.record"
                text: Texts.tr("onboarding.permissions.systemAudioIOS")
            }
        }

        ColumnLayout {
            objectName: "entryPage"
            visible: root.page > 1
            Layout.fillWidth: true
            spacing: 12
            Text {
                Layout.fillWidth: true
                text: Texts.tr("onboarding.entry.title")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: IceTextStyle.sheetTitle
                color: IceColor.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: Texts.tr("onboarding.entry.body")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: IceTextStyle.body
                color: IceColor.muted
            }
        }

        Item { Layout.fillHeight: true }

        Row {
            objectName: "indicator"
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Accessible.role: Accessible.Indicator
            Accessible.name: Texts.tr("onboarding.page %lld", [root.page + 1])
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    width: 8
                    height: 8
                    radius: 4
                    color: index === root.page ? IceColor.accent
                                               : IceColor.withOpacity(IceColor.muted, 0.4)
                    Accessible.ignored: true
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            IceOutlineButton {
                objectName: "backButton"
                Layout.fillWidth: false
                text: Texts.tr("onboarding.back")
                opacity: root.page === 0 ? 0 : 1
                enabled: root.page > 0
                Accessible.ignored: root.page === 0
                Accessible.name: text
                onClicked: root.back()
            }
            IcePrimaryButton {
                objectName: "nextButton"
                text: root.page === 2 ? Texts.tr("onboarding.start") : Texts.tr("onboarding.next")
                Accessible.name: text
                onClicked: root.next()
            }
        }
    }
}
