#pragma once

// The app's loggers: one QLoggingCategory per area, all named "io.quortech.translate.<category>",
// and a small call style for event lines whose arguments are redacted unless marked public:
//
//   quor::log::info(quor::Log::realtime(), "session_end reason=%1", quor::pub(reason));
//
// Placeholders are %1 to %9, substituted in one pass (a value that contains "%2" stays as it is).
// An argument not wrapped in quor::pub() is written as "<private>": journald and stderr keep
// everything, so redaction happens here.

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringView>

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quor {

inline constexpr char kLogSubsystem[] = "io.quortech.translate";

// Each logger is created on its first read (thread-safe) and lives for the process.
struct Log {
  static const QLoggingCategory& app();
  static const QLoggingCategory& audio();
  static const QLoggingCategory& realtime();
  static const QLoggingCategory& api();
  static const QLoggingCategory& auth();
  static const QLoggingCategory& account();
  static const QLoggingCategory& pip();
  static const QLoggingCategory& capture();
  static const QLoggingCategory& autoContext();
  static const QLoggingCategory& share();
  static const QLoggingCategory& contextPresets();
  static const QLoggingCategory& assistant();
  static const QLoggingCategory& update();
  static const QLoggingCategory& quickEntry();
  static const QLoggingCategory& interpreter();
};

template <typename T>
struct Public {
  const T& value;
};

// Marks a log argument as readable in the log.
template <typename T>
Public<T> pub(const T& value) {
  return Public<T>{value};
}

namespace log {

inline constexpr QStringView kPrivate = u"<private>";

// The text of a public value: strings, numbers, booleans, and anything with a toString(v) found
// by argument-dependent lookup (the enumerations' raw values).
template <typename T>
QString logText(const T& v) {
  using D = std::decay_t<T>;
  if constexpr (std::same_as<D, QString>) {
    return v;
  } else if constexpr (std::same_as<D, QStringView> || std::same_as<D, QLatin1String>) {
    return v.toString();
  } else if constexpr (std::same_as<D, QByteArray>) {
    return QString::fromUtf8(v);
  } else if constexpr (std::same_as<D, bool>) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
  } else if constexpr (std::is_arithmetic_v<D>) {
    return QString::number(v);
  } else if constexpr (std::convertible_to<const T&, std::string_view>) {
    const std::string_view s(v);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  } else if constexpr (requires { QString(toString(v)); }) {
    return QString(toString(v));
  } else {
    static_assert(sizeof(T) == 0, "no log text for this type; pass a string or number");
  }
}

template <typename T>
QString argText(const Public<T>& p) {
  return logText(p.value);
}
template <typename T>
QString argText(const T&) {
  return kPrivate.toString();
}

// Replaces %1..%9 with args[0..8] in one pass; other '%' characters stay.
QString format(QStringView pattern, const QString* args, std::size_t count);

void write(QtMsgType type, const QLoggingCategory& category, const QString& line);

template <typename... Args>
void line(QtMsgType type, const QLoggingCategory& category, std::string_view pattern,
          const Args&... args) {
  static_assert(sizeof...(Args) <= 9, "at most nine log arguments");
  if (!category.isEnabled(type)) return;
  const QString texts[sizeof...(Args) + 1] = {argText(args)..., QString()};
  const QString p = QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size()));
  write(type, category, format(p, texts, sizeof...(Args)));
}

// Levels as the app uses them: debug (off unless enabled by logging rules), info, notice (the
// default level), error, fault.
template <typename... Args>
void debug(const QLoggingCategory& c, std::string_view pattern, const Args&... args) {
  line(QtDebugMsg, c, pattern, args...);
}
template <typename... Args>
void info(const QLoggingCategory& c, std::string_view pattern, const Args&... args) {
  line(QtInfoMsg, c, pattern, args...);
}
template <typename... Args>
void notice(const QLoggingCategory& c, std::string_view pattern, const Args&... args) {
  line(QtInfoMsg, c, pattern, args...);
}
template <typename... Args>
void error(const QLoggingCategory& c, std::string_view pattern, const Args&... args) {
  line(QtWarningMsg, c, pattern, args...);
}
template <typename... Args>
void fault(const QLoggingCategory& c, std::string_view pattern, const Args&... args) {
  line(QtCriticalMsg, c, pattern, args...);
}

}  // namespace log
}  // namespace quor
