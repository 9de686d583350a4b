import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Accounts
import QuorFeatures.Workspace

// Not a check: with QUOR_SHOT_DIR set, writes each page at the window's minimum and default
// sizes (less the sidebar and the title bar) and at the smallest and largest text size.
TestCase {
    id: test
    name: "SettingsPagesShots"
    when: windowShown && fixtures.shotDir.length > 0
    optional: fixtures.shotDir.length === 0
    // An optional case alone in its file would hold the run open; with nothing to draw, end it.
    Component.onCompleted: if (optional) Qt.quit()
    visible: true
    width: 1140
    height: 826

    Binding { target: Texts; property: "localizer"; value: fixtures.localizer }

    Component {
        id: subtitlePage
        SubtitleSettingsPage {
            settings: fixtures.settings
            desktop: fixtures.desktop
            presenter: fixtures.presenter
            actions: fixtures.actions
        }
    }
    Component {
        id: audioPage
        AudioSettingsPage {
            session: fixtures.session
            virtualMic: fixtures.virtualMic
            interpreter: fixtures.interpreter
            desktop: fixtures.desktop
            actions: fixtures.actions
            microphoneStatus: "authorized"
        }
    }
    Component {
        id: accountPage
        AccountSettingsPage {
            auth: accountFixtures.makeAuth("kay@example.com", "Kay Lee")
            account: accountFixtures.makeAccount(500, '{"error":"BOOM","message":"m"}')
        }
    }
    Component {
        id: frameComponent
        Rectangle { color: IceColor.canvas }
    }

    function shoot(item, path) {
        let done = false
        item.grabToImage(result => { result.saveToFile(path); done = true })
        tryVerify(() => done, 5000)
    }

    function test_shots() {
        fixtures.reset()
        fixtures.setMicrophone("denied")
        fixtures.setSystemAudio("granted")
        const sizes = [{ name: "minimum", w: 1024 - 220, h: 700 - 54 },
                       { name: "default", w: 1360 - 220, h: 880 - 54 }]
        const scales = [{ name: "small", value: 0.85 }, { name: "large", value: 1.5 }]
        const pages = [{ name: "subtitles", component: subtitlePage }, { name: "audio", component: audioPage },
                       { name: "account", component: accountPage }]
        for (const scale of scales) {
            IceTextStyle.textScale = scale.value
            for (const size of sizes) {
                for (const page of pages) {
                    const frame = createTemporaryObject(frameComponent, test, { width: size.w, height: size.h })
                    const item = page.component.createObject(frame, { width: size.w, height: size.h })
                    verify(item)
                    wait(50)
                    const stem = fixtures.shotDir + "/" + page.name + "-" + size.name + "-" + scale.name
                    shoot(frame, stem + ".png")
                    const flick = item.contentItem
                    if (flick.contentHeight > flick.height) {
                        flick.contentY = flick.contentHeight - flick.height
                        wait(50)
                        shoot(frame, stem + "-end.png")
                    }
                    item.destroy()
                    frame.destroy()
                }
            }
        }
        IceTextStyle.textScale = 1
        // The preview with the original line, the large size and a darker box.
        fixtures.settings.subtitleShowOriginal = true
        const frame = createTemporaryObject(frameComponent, test, { width: 1140, height: 826 })
        const item = subtitlePage.createObject(frame, { width: 1140, height: 826 })
        item.chooseSize("large")
        item.form.setOpacity(0.85)
        wait(50)
        shoot(frame, fixtures.shotDir + "/subtitles-large-original.png")
        item.destroy()
    }
}
