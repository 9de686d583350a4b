#pragma once

// A QML warning printed while a benchmark sets up or measures (a property that could not be
// assigned, a binding that threw, a component that did not load) means the views measured are not
// the ones named: rows without their actions, a panel without its model. While a
// QmlWarningsEndTheRun lives, the first such warning ends the program with a message that says so,
// before it can report a figure. qmlWarningsIn() picks the same lines out of the log of a program
// the benchmark started.

#include <QList>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quor::bench {

namespace detail {
// A QML or JavaScript source with its line, as the engine starts each of its warnings.
inline const QRegularExpression& qmlSourceLine() {
  static const QRegularExpression pattern(QStringLiteral(R"(\.(qml|js|mjs):-?\d+)"));
  return pattern;
}
}  // namespace detail

// The engine's warnings carry their source (a .qml or .js file with its line); console output
// and Qt Quick's own warnings come in the "qml", "js", "qt.qml.*" and "qt.quick.*" categories.
inline bool isQmlWarning(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return false;
  const QString file = QString::fromUtf8(context.file ? context.file : "");
  const QString category = QString::fromUtf8(context.category ? context.category : "");
  return category == u"qml" || category == u"js" || category.startsWith(u"qt.qml") ||
         category.startsWith(u"qt.quick") || file.endsWith(u".qml") || file.endsWith(u".js") ||
         file.endsWith(u".mjs") || message.contains(detail::qmlSourceLine()) ||
         message.startsWith(u"QQmlComponent:") || message.startsWith(u"QQmlApplicationEngine");
}

// The lines of a program's log that are QML warnings: a source line of QML or JavaScript, or the
// "qml:" / "js:" prefix of console output written with the default message pattern.
inline QStringList qmlWarningsIn(const QString& log) {
  QStringList found;
  for (const QString& line : log.split(u'\n')) {
    if (line.contains(detail::qmlSourceLine()) || line.startsWith(u"qml: ") ||
        line.startsWith(u"js: ") || line.startsWith(u"QQmlComponent:")) {
      found.append(line);
    }
  }
  return found;
}

class QmlWarningsEndTheRun {
 public:
  // `benchmark` names the program in the message.
  explicit QmlWarningsEndTheRun(const char* benchmark) {
    name() = benchmark;
    previous() = qInstallMessageHandler(&handle);
  }
  ~QmlWarningsEndTheRun() { qInstallMessageHandler(previous()); }
  QmlWarningsEndTheRun(const QmlWarningsEndTheRun&) = delete;
  QmlWarningsEndTheRun& operator=(const QmlWarningsEndTheRun&) = delete;

 private:
  static std::string& name() {
    static std::string value;
    return value;
  }
  static QtMessageHandler& previous() {
    static QtMessageHandler value = nullptr;
    return value;
  }
  // Messages come from the render thread too; the first QML warning wins.
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (QtMessageHandler forward = previous()) {
      forward(type, context, message);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
    if (!isQmlWarning(type, context, message)) return;
    static std::atomic_flag ending;
    if (ending.test_and_set()) return;
    std::fprintf(stderr,
                 "\n%s: a QML warning while setting up or measuring (above): the views measured "
                 "are not the ones the benchmark names, so it reports nothing. Fix the set-up.\n",
                 name().c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(3);
  }
};

}  // namespace quor::bench
