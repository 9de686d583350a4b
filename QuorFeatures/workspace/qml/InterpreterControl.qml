import QtQuick
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Interpreter
import QuorFeatures.Workspace

// The interpreter's dock button: shows whether interpreting is on and opens or closes the
// interpreter popover, which hangs from it.
DockIconButton {
    id: control

    // The interpreter model; the control is only built while it exists.
    required property InterpreterModel interpreter
    // Opens the system-audio privacy settings for the popover.
    property var onOpenSystemAudioSettings: null

    readonly property bool interpreting: interpreter ? interpreter.isEnabled : false

    name: Texts.tr("desktop.interpreter")
    role: interpreting ? "live" : "quiet"
    isOn: interpreting
    image: Component {
        IceSymbol {
            name: control.interpreting ? "character.bubble" : "bubble.left.and.bubble.right"
            size: 17
            color: control.iconColor
        }
    }
    AccessibilityID.id: AccessibilityIDs.desktop.dockInterpreter
    onClicked: if (interpreter) interpreter.toggleConfigNow()

    // The popover, above the button (the dock sits at the window's bottom); made when the model
    // first presents it, not with the dock, and kept.
    IceKeptLoader {
        wanted: !!control.interpreter && control.interpreter.isConfigPresented
        sourceComponent: InterpreterPopover {
            objectName: "interpreterPopover"
            parent: control
            interpreter: control.interpreter
            reduceMotion: WorkspaceViewRules.reduceMotion
            onOpenSystemAudioSettings: {
                if (control.onOpenSystemAudioSettings)
                    control.onOpenSystemAudioSettings()
            }
        }
    }
}
