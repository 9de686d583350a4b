/*
 * Defines the logging category of each area and turns a pattern with its arguments into one
 * message for Qt's logging. The line template in the header checks the level and redacts the
 * arguments, then calls format and write in that order; neither of these filters or redacts by
 * itself.
 */
#include "core/log/log.h"

#include <QtCore/qlogging.h>

namespace quor {

// Debug lines are off by default, as on a platform log that keeps only info and above.
#define QUOR_LOG_CATEGORY(member, name)                                               \
  const QLoggingCategory& Log::member() {                                             \
    static const QLoggingCategory category("io.quortech.translate." name, QtInfoMsg); \
    return category;                                                                  \
  }

QUOR_LOG_CATEGORY(app, "app")
QUOR_LOG_CATEGORY(audio, "audio")
QUOR_LOG_CATEGORY(realtime, "realtime")
QUOR_LOG_CATEGORY(api, "api")
QUOR_LOG_CATEGORY(auth, "auth")
QUOR_LOG_CATEGORY(account, "account")
QUOR_LOG_CATEGORY(pip, "pip")
QUOR_LOG_CATEGORY(capture, "capture")
QUOR_LOG_CATEGORY(autoContext, "autoContext")
QUOR_LOG_CATEGORY(share, "share")
QUOR_LOG_CATEGORY(contextPresets, "contextPresets")
QUOR_LOG_CATEGORY(assistant, "assistant")
QUOR_LOG_CATEGORY(update, "update")
QUOR_LOG_CATEGORY(quickEntry, "quickEntry")
QUOR_LOG_CATEGORY(interpreter, "interpreter")

#undef QUOR_LOG_CATEGORY

namespace log {

QString format(QStringView pattern, const QString* args, std::size_t count) {
  QString out;
  out.reserve(pattern.size());
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'%' && i + 1 < pattern.size()) {
      const char16_t d = pattern[i + 1].unicode();
      // Just one digit is read, so "%12" gives the first argument followed by "2". With two
      // arguments "%3" stays as written.
      if (d >= u'1' && d <= u'9' && static_cast<std::size_t>(d - u'1') < count) {
        out += args[d - u'1'];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

void write(QtMsgType type, const QLoggingCategory& category, const QString& line) {
  // No file, line or function is passed, so messages carry only their category.
  const QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
  const QByteArray text = line.toUtf8();
  switch (type) {
    case QtDebugMsg:
      // The text goes in as an argument, not as the format, since a '%' left in it would be read
      // as a printf directive.
      logger.debug("%s", text.constData());
      break;
    case QtInfoMsg:
      logger.info("%s", text.constData());
      break;
    case QtWarningMsg:
      logger.warning("%s", text.constData());
      break;
    case QtCriticalMsg:
    case QtFatalMsg:
      // Never abort from a log line.
      logger.critical("%s", text.constData());
      break;
  }
}

}  // namespace log
}  // namespace quor
