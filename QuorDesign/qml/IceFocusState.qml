import QtQml

// A screen's keyboard focus among its fields: `current` is the focused field's value or null.
// Fields read and write it, so the screen can move focus and see where it is.
QtObject {
    property var current: null
}
