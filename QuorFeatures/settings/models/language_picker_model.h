#pragma once

// The rows of the language picker: an optional automatic row, the recent languages while no
// search is typed, and every catalogue language that matches the search.

#include "core/session/languages.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quor {

class LanguagePickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList recent READ recent WRITE setRecent NOTIFY recentChanged)
  // Sorted by name when set.
  Q_PROPERTY(QStringList catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
  // "auto", a language code, or empty for no choice.
  Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged)
  // A language shown but not choosable; empty for none.
  Q_PROPERTY(QString disabled READ disabled WRITE setDisabled NOTIFY disabledChanged)
  Q_PROPERTY(bool includesAuto READ includesAuto WRITE setIncludesAuto NOTIFY includesAutoChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  // Locale the names are shown in; the application's by default.
  Q_PROPERTY(
      QString displayLocale READ displayLocale WRITE setDisplayLocale NOTIFY displayLocaleChanged)
  Q_PROPERTY(QString autoTitle READ autoTitle WRITE setAutoTitle NOTIFY autoTitleChanged)
  // Each row: {kind: "auto" | "recent" | "language", code, title, subtitle (or null),
  // isSelected, isDisabled, identifier}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(bool showsRecent READ showsRecent NOTIFY showsRecentChanged)
  Q_PROPERTY(bool hasResults READ hasResults NOTIFY hasResultsChanged)

 public:
  static constexpr auto kAuto = "auto";

  explicit LanguagePickerModel(QObject* parent = nullptr);

  QStringList recent() const { return recent_; }
  void setRecent(const QStringList& v);
  QStringList catalog() const { return sortedCatalog_; }
  void setCatalog(const QStringList& v);
  QString selected() const { return selected_; }
  void setSelected(const QString& v);
  QString disabled() const { return disabled_; }
  void setDisabled(const QString& v);
  bool includesAuto() const { return includesAuto_; }
  void setIncludesAuto(bool v);
  QString query() const { return query_; }
  void setQuery(const QString& v);
  QString displayLocale() const { return displayLocale_; }
  void setDisplayLocale(const QString& v);
  QString autoTitle() const { return autoTitle_; }
  void setAutoTitle(const QString& v);

  QVariantList rows() const { return rows_; }
  bool showsRecent() const { return !query_.isEmpty() ? false : !recent_.isEmpty(); }
  bool hasResults() const { return hasResults_; }

  // Reports the row's choice unless it is disabled; true when it was reported.
  Q_INVOKABLE bool choose(const QString& code);

 signals:
  void recentChanged();
  void catalogChanged();
  void selectedChanged();
  void disabledChanged();
  void includesAutoChanged();
  void queryChanged();
  void displayLocaleChanged();
  void autoTitleChanged();
  void rowsChanged();
  void showsRecentChanged();
  void hasResultsChanged();
  // "auto" or a language code.
  void chosen(const QString& choice);

 private:
  void rebuild();
  void sortCatalog();
  QVariantMap languageRow(const QString& kind, const LanguageCode& code) const;

  QStringList recent_;
  QStringList catalog_;
  QStringList sortedCatalog_;
  QString selected_;
  QString disabled_;
  bool includesAuto_ = false;
  QString query_;
  QString displayLocale_;
  QString autoTitle_;
  QVariantList rows_;
  bool hasResults_ = false;
  bool shownShowsRecent_ = false;
};

}  // namespace quor
