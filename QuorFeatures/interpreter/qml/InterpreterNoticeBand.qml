import QtQuick
import QuorDesign
import QuorFeatures.App

// The workspace's stack of interpreter notices, one card per notice in the model's order.
// Notices are "headphones", "missingVoice:<code>" and "virtualMicGone".
Column {
    id: root

    property var notices: []
    signal openSpokenContent()
    signal openAudioSettings()

    // The shown name of a language code.
    property var languageName: (code) => code

    spacing: 8

    Repeater {
        model: root.notices
        InterpreterNoticeCard {
            required property string modelData
            readonly property bool isVoice: modelData.startsWith("missingVoice:")
            width: root.width
            tone: modelData === "headphones" ? "info" : isVoice ? "warning" : "error"
            systemImage: modelData === "headphones" ? "headphones" : isVoice ? "waveform" : "mic.slash"
            message: modelData === "headphones" ? Texts.tr("desktop.notice.headphones")
                   : isVoice ? Texts.tr("desktop.notice.noVoice %@", [root.languageName(modelData.slice(13))])
                   : Texts.tr("desktop.notice.virtualMicGone")
            identifier: modelData === "headphones" ? AccessibilityIDs.desktop.noticeHeadphones
                      : isVoice ? AccessibilityIDs.desktop.noticeNoVoice
                      : AccessibilityIDs.desktop.noticeVirtualMicGone
            action: modelData === "headphones" ? null
                  : isVoice ? { title: Texts.tr("desktop.notice.noVoice.action"), symbol: "arrow.up.forward",
                                identifier: AccessibilityIDs.desktop.noticeNoVoiceAction,
                                run: () => root.openSpokenContent() }
                  : { title: Texts.tr("desktop.notice.virtualMicGone.action"), symbol: "chevron.right",
                      identifier: AccessibilityIDs.desktop.noticeVirtualMicGoneAction,
                      run: () => root.openAudioSettings() }
        }
    }
}
