import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QuorDesign
import QuorFeatures.Phone

Window {
    id: window

    property bool screenshotMode: false
    property string only: ""
    readonly property var sectionNames: [
        "mic-button", "components", "illustrations", "layout-thumbnails", "onboarding-desktop",
        "onboarding-phone"
    ]
    function shows(name) { return !screenshotMode || only === name }

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: galleryLocalizer }

    width: 1240
    height: 900
    visible: true
    color: IceColor.canvas
    title: "Quor phone gallery"

    component Section: ColumnLayout {
        property string name
        property string heading
        objectName: "section." + name
        visible: window.shows(name)
        spacing: 12
        Text {
            text: parent.heading
            font: IceTextStyle.sheetTitle
            color: IceColor.ink
        }
    }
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
            font: IceTextStyle.small
            color: IceColor.muted
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: window.width - 48
            spacing: 32

            Section {
                name: "mic-button"
                heading: "MicButton"
                RowLayout {
                    spacing: 56
                    Labelled { caption: "off"; MicButton { phase: "off"; accessibilityLabel: "Microphone" } }
                    Labelled { caption: "starting"; MicButton { phase: "starting" } }
                    Labelled { caption: "on"; MicButton { phase: "on" } }
                    Labelled {
                        caption: "on, ripple"
                        Item {
                            width: 110; height: 110
                            MicButton { anchors.centerIn: parent; phase: "on"; showsRipple: true; reduceMotion: false }
                        }
                    }
                    Labelled {
                        caption: "ripple, reduced motion"
                        Item {
                            width: 110; height: 110
                            MicButton { anchors.centerIn: parent; phase: "on"; showsRipple: true; reduceMotion: true }
                        }
                    }
                }
            }

            Section {
                name: "components"
                heading: "Toolbar, language button, menu card, caption lines"
                RowLayout {
                    spacing: 32
                    ColumnLayout {
                        spacing: 16
                        Labelled { caption: "IceToolbar with back"; Rectangle {
                            width: 360; height: 56; color: IceColor.canvas
                            IceToolbar { anchors.fill: parent; title: "Settings"; titleIdentifier: "g.title"
                                         backLabel: "Back"; backIdentifier: "g.back" } } }
                        Labelled { caption: "IceToolbar without back"; Rectangle {
                            width: 360; height: 56; color: IceColor.canvas
                            IceToolbar { anchors.fill: parent; title: "Face to face"; titleIdentifier: "g.title2" } } }
                        Labelled { caption: "IceLanguageButton"; Row {
                            spacing: 12
                            IceLanguageButton { width: 150; title: "Vietnamese"; accessibilityLabel: "Your language" }
                            IceLanguageButton { width: 150; title: "Portuguese (Brazil), very long"; accessibilityLabel: "Their language" } } }
                        Labelled { caption: "CaptionLine: emphasised, plain, right to left"; Column {
                            width: 360; spacing: 6
                            CaptionLine { width: 360; text: "Good morning, everyone."; language: "en"; emphasized: true; size: 22 }
                            CaptionLine { width: 360; text: "Chúng ta bắt đầu nhé."; language: "vi"; size: 17 }
                            CaptionLine { width: 360; text: "صباح الخير للجميع"; language: "ar"; emphasized: true; size: 22 } } }
                    }
                    Labelled {
                        caption: "IceMenuCard with three IceMenuRow"
                        IceMenuCard {
                            width: 360
                            IceMenuRow { systemImage: "person.2"; title: "Face to face"; subtitle: "Two people, one device"; accessibilityIdentifier: "g.row1" }
                            IceMenuRow { systemImage: "captions.bubble"; title: "Subtitles"; subtitle: "What plays on this device"; accessibilityIdentifier: "g.row2" }
                            IceMenuRow { systemImage: "sparkles"; title: "Assistant"; subtitle: "Ask about what was said"; accessibilityIdentifier: "g.row3" }
                        }
                    }
                }
            }

            Section {
                name: "illustrations"
                heading: "LandscapeIllustration, MeetingIllustration"
                RowLayout {
                    spacing: 24
                    Labelled { caption: "600 x 210"; LandscapeIllustration { width: 600; height: 210 } }
                    Labelled { caption: "300 x 210 (cropped sides)"; LandscapeIllustration { width: 300; height: 210 } }
                    Labelled {
                        caption: "MeetingIllustration"
                        Rectangle {
                            width: 280; height: 190; color: IceColor.surfaceSoft; radius: 16
                            MeetingIllustration {
                                anchors.fill: parent
                                firstCode: "VI"; firstLanguage: "Tiếng Việt"; firstText: "Xin chào!"
                                secondCode: "EN"; secondLanguage: "English"; secondText: "Hello there!"
                            }
                        }
                    }
                }
            }

            Section {
                name: "layout-thumbnails"
                heading: "MeetingLayoutThumbnail"
                RowLayout {
                    spacing: 32
                    Labelled { caption: "conversation, 84"; MeetingLayoutThumbnail { kind: "conversation"; width: 84; height: 150 } }
                    Labelled { caption: "classic, 84"; MeetingLayoutThumbnail { kind: "classic"; width: 84; height: 150 } }
                    Labelled { caption: "conversation, 42"; MeetingLayoutThumbnail { kind: "conversation"; width: 42; height: 75 } }
                    Labelled { caption: "classic, 168 offered"; MeetingLayoutThumbnail { kind: "classic"; width: 168; height: 150 } }
                }
            }

            Section {
                name: "onboarding-desktop"
                heading: "OnboardingView (platform macos)"
                RowLayout {
                    spacing: 16
                    Repeater {
                        model: 3
                        OnboardingView {
                            required property int index
                            Layout.preferredWidth: 360
                            Layout.preferredHeight: 640
                            model: desktopOnboarding
                            page: index
                        }
                    }
                }
            }

            Section {
                name: "onboarding-phone"
                heading: "OnboardingView (a phone), permissions page"
                OnboardingView {
                    Layout.preferredWidth: 360
                    Layout.preferredHeight: 640
                    model: phoneOnboarding
                    page: 1
                }
            }
        }
    }
}
