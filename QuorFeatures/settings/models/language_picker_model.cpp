/*
 * Turns the picker's inputs into one flat list of rows. Each setter ignores an equal value,
 * otherwise stores it, emits its own signal and calls rebuild, which computes the rows afresh and
 * announces only the outputs that differ. Choosing a row changes no state here: choose emits
 * chosen, and the mark moves only once setSelected is called.
 */
#include "language_picker_model.h"

#include "../language_names.h"

#include <QVariantMap>

namespace quor {

namespace {
QList<LanguageCode> toCodes(const QStringList& list) {
  QList<LanguageCode> out;
  for (const QString& s : list) out.append(LanguageCode::fromRaw(s));
  return out;
}
}  // namespace

LanguagePickerModel::LanguagePickerModel(QObject* parent)
    : QObject(parent), displayLocale_(LanguageNames::currentLocale()) {
  rebuild();
}

void LanguagePickerModel::setRecent(const QStringList& v) {
  if (recent_ == v) return;
  recent_ = v;
  emit recentChanged();
  rebuild();
}

void LanguagePickerModel::setCatalog(const QStringList& v) {
  // Compared with the list as it was given, not with the sorted one that catalog() returns, so
  // passing the same list again costs no sort.
  if (catalog_ == v) return;
  catalog_ = v;
  // Sorting comes before the signal because catalog() returns sortedCatalog_; a slot reading it
  // would otherwise get the old list.
  sortCatalog();
  emit catalogChanged();
  rebuild();
}

void LanguagePickerModel::sortCatalog() {
  QList<LanguageCode> codes = toCodes(catalog_);
  LanguageNames::sortByName(codes, displayLocale_);
  sortedCatalog_.clear();
  for (const LanguageCode& c : codes) sortedCatalog_.append(c.rawValue);
}

void LanguagePickerModel::setSelected(const QString& v) {
  if (selected_ == v) return;
  selected_ = v;
  emit selectedChanged();
  rebuild();
}

void LanguagePickerModel::setDisabled(const QString& v) {
  if (disabled_ == v) return;
  disabled_ = v;
  emit disabledChanged();
  rebuild();
}

void LanguagePickerModel::setIncludesAuto(bool v) {
  if (includesAuto_ == v) return;
  includesAuto_ = v;
  emit includesAutoChanged();
  rebuild();
}

void LanguagePickerModel::setQuery(const QString& v) {
  if (query_ == v) return;
  query_ = v;
  emit queryChanged();
  rebuild();
}

void LanguagePickerModel::setDisplayLocale(const QString& v) {
  if (displayLocale_ == v) return;
  displayLocale_ = v;
  // The order depends on the names in this locale, so a new locale needs a new sort as well as new
  // subtitles.
  sortCatalog();
  emit displayLocaleChanged();
  rebuild();
}

void LanguagePickerModel::setAutoTitle(const QString& v) {
  if (autoTitle_ == v) return;
  autoTitle_ = v;
  emit autoTitleChanged();
  rebuild();
}

bool LanguagePickerModel::choose(const QString& code) {
  // The automatic choice is never refused, matching its row, whose isDisabled is fixed to false.
  if (code != QLatin1String(kAuto) && !disabled_.isEmpty() && code == disabled_) return false;
  emit chosen(code);
  return true;
}

// Used for both recent and catalogue rows, so a language in both lists gives two rows that differ
// only in kind. The subtitle is null when the localized name equals the native one, which avoids
// showing the same name twice.
QVariantMap LanguagePickerModel::languageRow(const QString& kind, const LanguageCode& code) const {
  const QString title = LanguageNames::nativeName(code);
  const QString local = LanguageNames::localizedName(code, displayLocale_);
  return QVariantMap{
      {QStringLiteral("kind"), kind},
      {QStringLiteral("code"), code.rawValue},
      {QStringLiteral("title"), title},
      {QStringLiteral("subtitle"), local == title ? QVariant() : QVariant(local)},
      {QStringLiteral("isSelected"),
       selected_ == code.rawValue && selected_ != QLatin1String(kAuto)},
      {QStringLiteral("isDisabled"), !disabled_.isEmpty() && disabled_ == code.rawValue},
      {QStringLiteral("identifier"), QStringLiteral("languages.row.") + code.rawValue},
  };
}

void LanguagePickerModel::rebuild() {
  QVariantList rows;
  if (includesAuto_) {
    rows.append(QVariantMap{
        {QStringLiteral("kind"), QString::fromLatin1(kAuto)},
        {QStringLiteral("code"), QString::fromLatin1(kAuto)},
        {QStringLiteral("title"), autoTitle_},
        {QStringLiteral("subtitle"), QVariant()},
        {QStringLiteral("isSelected"), selected_ == QLatin1String(kAuto)},
        {QStringLiteral("isDisabled"), false},
        {QStringLiteral("identifier"), QStringLiteral("languages.row.auto")},
    });
  }
  // Recent rows disappear as soon as a query is typed; they are not filtered by it.
  if (showsRecent()) {
    for (const LanguageCode& c : toCodes(recent_))
      rows.append(languageRow(QStringLiteral("recent"), c));
  }
  const QList<LanguageCode> matches =
      LanguageNames::filter(query_, toCodes(sortedCatalog_), displayLocale_);
  for (const LanguageCode& c : matches) rows.append(languageRow(QStringLiteral("language"), c));
  // Counts catalogue matches only. A query that matches nothing gives false even while the
  // automatic row is still listed.
  const bool hasResults = !matches.isEmpty();
  if (rows != rows_) {
    rows_ = rows;
    emit rowsChanged();
  }
  if (hasResults != hasResults_) {
    hasResults_ = hasResults;
    emit hasResultsChanged();
  }
  // showsRecent() is computed on demand from the query and the recent list, so the last announced
  // value is kept to detect a change.
  if (showsRecent() != shownShowsRecent_) {
    shownShowsRecent_ = showsRecent();
    emit showsRecentChanged();
  }
}

}  // namespace quor
