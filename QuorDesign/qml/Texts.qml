pragma Singleton
import QtQml

// The one lookup of the interface's texts, as `Texts.tr("key")` in every view. The window that
// hosts the views sets `localizer` (the core Localizer, or a test's stand-in with the same calls);
// until then a key shows as itself. Bindings that call tr() follow a change of `localizer`.
QtObject {
    // var, not QtObject: C++ models take it as their Localizer*, which a QtObject-typed value
    // would not convert to.
    property var localizer: null
    readonly property string language: (localizer && localizer.language) || "en"

    function tr(key: string, args): string {
        return localizer ? localizer.text(key, args ?? []) : key
    }
    // The text in `language` rather than the interface's; a binding that passes `Texts.language`
    // follows a change of the language, which tr() does not.
    function trIn(language: string, key: string, args): string {
        return localizer ? localizer.textIn(language, key, args ?? []) : key
    }
    function plural(key: string, count: int, args): string {
        return localizer ? localizer.plural(key, count, args ?? []) : String(count)
    }
}
