#pragma once

// The one Localizer: localisation key -> text in an interface language ("en", "vi").
//
// Texts live in JSON tables under the resource folder ":/quor/localization/<language>/"; every
// module adds its own table file there, so keys of one area stay together. A value is either a
// text or, for counted texts, an object of plural categories ("one", "other", ...) as ICU's plural
// rules name them. Placeholders are positional: %1, %2, ... replaced in one pass, so an argument
// that itself holds "%2" stays as it is. A missing key shows the key itself and is logged once.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <mutex>

namespace quor {

class Localizer : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)

 public:
  static constexpr auto kEnglish = "en";
  static constexpr auto kVietnamese = "vi";

  // Reads the tables under the resource folder of the language and of English (its fallback);
  // another language's are read the first time one of its texts is asked for, from any thread.
  explicit Localizer(QString language = kEnglish, QObject* parent = nullptr);

  QString language() const { return language_; }
  // Unsupported languages fall back to English.
  void setLanguage(const QString& language);

  // Text of a key in the current language, with positional arguments.
  Q_INVOKABLE QString text(const QString& key, const QVariantList& args = {}) const;
  // Text of a key in a language the caller names.
  Q_INVOKABLE QString textIn(const QString& language, const QString& key,
                             const QVariantList& args = {}) const;
  // Counted text: the plural category of `count` in the language picks the form; %1 is the count
  // unless other arguments are given.
  Q_INVOKABLE QString plural(const QString& key, qint64 count, const QVariantList& args = {}) const;
  Q_INVOKABLE QString pluralIn(const QString& language, const QString& key, qint64 count,
                               const QVariantList& args = {}) const;

  bool hasKey(const QString& language, const QString& key) const;
  static QStringList supportedLanguages();

  // Adds (or replaces) entries of a table given as JSON text; for tests and for tables that do
  // not come from resources. Returns false when the text is not a JSON object or the language
  // is not supported. Not while other threads read texts.
  bool addTable(const QString& language, const QByteArray& json);

  // Replaces %1..%n in one pass.
  static QString substitute(const QString& pattern, const QStringList& args);

 signals:
  void languageChanged();

 private:
  struct Entry {
    QString text;                    // a plain text, or empty when plural forms are given
    QHash<QString, QString> plural;  // category -> form
  };
  using Table = QHash<QString, Entry>;
  // One supported language's tables, read from the resources once.
  struct Tables {
    QString language;
    std::once_flag read;
    Table entries;
  };

  // The tables of a supported language, read when first needed; none for another language.
  Table* tables(const QString& language) const;
  static bool addTo(Table& table, const QByteArray& json);
  const Entry* find(const QString& language, const QString& key) const;
  QString missing(const QString& key) const;
  static QString pluralCategory(const QString& language, qint64 count);

  QString language_;
  mutable std::array<Tables, 2> tables_;
  mutable std::mutex missingMutex_;
  mutable QSet<QString> reportedMissing_;
};

}  // namespace quor
