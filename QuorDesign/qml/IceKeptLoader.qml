import QtQuick

// Makes its item when it is first wanted and keeps it from then on: for a part no first screen
// shows, made when first asked for rather than with its screen, whose later showings (and closing
// fades) find it made.
Loader {
    property bool wanted: false

    property bool _made: false

    active: wanted || _made
    onLoaded: _made = true
}
