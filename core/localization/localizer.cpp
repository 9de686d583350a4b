/*
 * Finds the entry of a key in a language's table, falls back to English and then to the key
 * itself, and fills in the arguments. Each table is read from the resources once, on first need,
 * so even a const lookup may trigger the read. The plain and the counted texts share the route
 * from find to substitute; the counted ones first pick a form by ICU's plural category. The
 * current language only decides what the calls without a language argument use.
 */
#include "core/localization/localizer.h"

#include "core/json/json.h"
#include "core/log/log.h"

#include <QDirIterator>
#include <QFile>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <memory>

namespace quor {
namespace {

QStringList toStrings(const QVariantList& args) {
  QStringList out;
  out.reserve(args.size());
  for (const auto& arg : args) out.push_back(arg.toString());
  return out;
}

}  // namespace

Localizer::Localizer(QString language, QObject* parent) : QObject(parent) {
  tables_[0].language = QString::fromLatin1(kEnglish);
  tables_[1].language = QString::fromLatin1(kVietnamese);
  // The names above must be set first, since tables() finds a table by them. language_ is still
  // empty, so this call does not take its early return.
  setLanguage(language);
  // The fallback of every language.
  (void)tables(QString::fromLatin1(kEnglish));
}

Localizer::Table* Localizer::tables(const QString& language) const {
  for (Tables& t : tables_) {
    if (t.language != language) continue;
    // Threads that ask at the same time wait here until the read is done, so none sees a
    // half-filled table.
    std::call_once(t.read, [&t] {
      QDirIterator it(QStringLiteral(":/quor/localization/") + t.language,
                      {QStringLiteral("*.json")}, QDir::Files);
      while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened or parsed adds nothing, and the others are still read. If
        // two files hold the same key, the one read later wins.
        if (file.open(QIODevice::ReadOnly)) (void)addTo(t.entries, file.readAll());
      }
    });
    return &t.entries;
  }
  return nullptr;
}

QStringList Localizer::supportedLanguages() {
  return {QString::fromLatin1(kEnglish), QString::fromLatin1(kVietnamese)};
}

void Localizer::setLanguage(const QString& language) {
  const QString chosen =
      supportedLanguages().contains(language) ? language : QString::fromLatin1(kEnglish);
  // Compares after the fallback: asking for an unsupported language while English is current emits
  // no signal.
  if (chosen == language_) return;
  language_ = chosen;
  // Read now rather than by the first text drawn in it.
  (void)tables(chosen);
  emit languageChanged();
}

bool Localizer::addTable(const QString& language, const QByteArray& bytes) {
  // The resources' entries first, so that these replace them.
  Table* table = tables(language);
  return table && addTo(*table, bytes);
}

bool Localizer::addTo(Table& table, const QByteArray& bytes) {
  const auto doc = json::parse(bytes);
  if (!doc || !doc->is_object()) return false;
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    Entry entry;
    if (it->is_string()) {
      entry.text = json::toQString(*it);
    } else if (it->is_object()) {
      for (auto form = it->begin(); form != it->end(); ++form) {
        if (form->is_string())
          entry.plural.insert(QString::fromStdString(form.key()), json::toQString(*form));
      }
      // An entry with no usable form is left out: the lookups take an empty `plural` to mean a
      // plain text and would show an empty string instead of falling back to English.
      if (entry.plural.isEmpty()) continue;
    } else {
      continue;
    }
    table.insert(key, std::move(entry));
  }
  return true;
}

bool Localizer::hasKey(const QString& language, const QString& key) const {
  const Table* table = tables(language);
  return table && table->contains(key);
}

const Localizer::Entry* Localizer::find(const QString& language, const QString& key) const {
  for (const QString& lang : {language, QString::fromLatin1(kEnglish)}) {
    const Table* table = tables(lang);
    if (!table) continue;
    auto entry = table->constFind(key);
    // Points into the table, so it holds only until addTable next changes that table.
    if (entry != table->cend()) return &*entry;
  }
  return nullptr;
}

QString Localizer::missing(const QString& key) const {
  // Lookups may come from several threads, and this set is shared by them all.
  std::lock_guard lock(missingMutex_);
  if (!reportedMissing_.contains(key)) {
    reportedMissing_.insert(key);
    log::error(Log::app(), "localization_missing key=%1", pub(key));
  }
  return key;
}

QString Localizer::text(const QString& key, const QVariantList& args) const {
  return textIn(language_, key, args);
}

QString Localizer::textIn(const QString& language, const QString& key,
                          const QVariantList& args) const {
  const Entry* entry = find(language, key);
  if (!entry) return missing(key);
  if (entry->plural.isEmpty()) return substitute(entry->text, toStrings(args));
  // A counted text asked for without a count takes its general form.
  return substitute(entry->plural.value(QStringLiteral("other"), entry->plural.cbegin().value()),
                    toStrings(args));
}

QString Localizer::plural(const QString& key, qint64 count, const QVariantList& args) const {
  return pluralIn(language_, key, count, args);
}

QString Localizer::pluralIn(const QString& language, const QString& key, qint64 count,
                            const QVariantList& args) const {
  const Entry* entry = find(language, key);
  if (!entry) return missing(key);
  // Arguments given by the caller replace the count; it then appears in the text only if they
  // include it.
  QStringList values = args.isEmpty() ? QStringList{QString::number(count)} : toStrings(args);
  if (entry->plural.isEmpty()) return substitute(entry->text, values);
  const QString category = pluralCategory(language, count);
  // Tries the category, then "other", then whichever form comes first. The defaults are evaluated
  // on each call, so cbegin() must be valid, which the isEmpty() check above ensures.
  const QString form = entry->plural.value(
      category, entry->plural.value(QStringLiteral("other"), entry->plural.cbegin().value()));
  return substitute(form, values);
}

QString Localizer::pluralCategory(const QString& language, qint64 count) {
  // ICU calls do nothing when handed a failed status, so it must start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(language.toLatin1().constData());
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
  if (U_FAILURE(status) || !rules) return QStringLiteral("other");
  // In English 1 gives "one" and 0 or 2 give "other"; in Vietnamese every count gives "other".
  const icu::UnicodeString keyword = rules->select(static_cast<double>(count));
  std::string out;
  keyword.toUTF8String(out);
  return QString::fromStdString(out);
}

QString Localizer::substitute(const QString& pattern, const QStringList& args) {
  QString out;
  out.reserve(pattern.size());
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'%' && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
      qsizetype j = i + 1;
      int index = 0;
      // The bound stops the number at three digits unless it has leading zeros, so a long run of
      // digits cannot overflow index.
      while (j < pattern.size() && pattern[j].isDigit() && index < 100) {
        index = index * 10 + pattern[j].digitValue();
        ++j;
      }
      // A number without an argument stays as written: with three arguments "%12" is copied
      // unchanged, not read as %1 followed by 2.
      if (index >= 1 && index <= args.size()) {
        out += args[index - 1];
        // The loop's ++i then lands on the first character after the number.
        i = j - 1;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace quor
