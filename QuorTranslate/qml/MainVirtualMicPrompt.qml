import QuorFeatures.VirtualMic

// The virtual microphone's install or update prompt, named by this file so that the main window
// loads its types only when the prompt may show.
VirtualMicPrompt {}
