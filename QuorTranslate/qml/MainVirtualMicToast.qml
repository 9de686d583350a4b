import QuorFeatures.VirtualMic

// The notice of a virtual-microphone package that could not be opened, named by this file so
// that the main window loads its types after the first frame.
VirtualMicFailureToast {}
