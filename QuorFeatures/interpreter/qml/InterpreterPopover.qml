import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import QuorDesign
import QuorFeatures.Interpreter

// The interpreter's settings hanging from its dock control, shown while the model presents
// them. Escape or a click outside closes it (the model hears of it); the keyboard goes back to
// where it was. A dialog so that a screen reader hears its title; none is drawn as a header.
Dialog {
    id: popup

    property InterpreterModel interpreter: null
    property bool reduceMotion: false
    readonly property alias view: view

    signal openSystemAudioSettings()

    property Item _focusBeforeOpen: null
    // How it got there: focus that came from the keyboard comes back drawn.
    property int _reasonBeforeOpen: Qt.OtherFocusReason

    function sync() {
        const presented = !!(interpreter && interpreter.isConfigPresented)
        if (presented && !opened)
            open()
        else if (!presented && (opened || visible))
            close()
    }

    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: -height - 8
    title: Texts.tr("desktop.interpreter.title")
    header: null
    footer: null
    padding: 0
    modal: false
    focus: true
    // Above the tooltips of the controls it covers.
    z: 1
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onInterpreterChanged: sync()
    Component.onCompleted: sync()
    Connections {
        target: popup.interpreter
        ignoreUnknownSignals: true
        function onIsConfigPresentedChanged() { popup.sync() }
    }

    function activeFocusItem() { return popup.parent ? popup.parent.Window.activeFocusItem : null }

    onAboutToShow: {
        _focusBeforeOpen = activeFocusItem()
        _reasonBeforeOpen = _focusBeforeOpen && _focusBeforeOpen.focusReason !== undefined
                          ? _focusBeforeOpen.focusReason : Qt.PopupFocusReason
        view.resetSwitches()
    }
    onOpened: view.forceActiveFocus(Qt.PopupFocusReason)
    onClosed: {
        if (interpreter && interpreter.isConfigPresented)
            interpreter.isConfigPresented = false
        const previous = _focusBeforeOpen
        _focusBeforeOpen = null
        // Unless a click outside has already given the keyboard to something else.
        const now = activeFocusItem()
        if (previous && (!now || now === popup.parent.Window.contentItem || view.activeFocus))
            previous.forceActiveFocus(_reasonBeforeOpen)
    }

    background: Item {
        IceShadowBox {
            anchors.fill: parent
            shadow: IceShadow.card
            cornerRadius: IceRadius.menuCard
        }
        Rectangle {
            anchors.fill: parent
            radius: IceRadius.menuCard
            color: IceColor.surface
            border.width: 1
            border.color: IceColor.line
        }
    }

    // Opens on the view's first control, and the keys stay on one while it shows.
    IceFocusTrap {
        scope: view
        active: popup.opened
    }

    contentItem: InterpreterConfigView {
        id: view
        reduceMotion: popup.reduceMotion
        interpreter: popup.interpreter
        cornerRadius: IceRadius.menuCard
        onOpenSystemAudioSettings: popup.openSystemAudioSettings()
    }
}
