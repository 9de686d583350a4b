#pragma once

// The drop-down select's rules: the shown title, the selected menu index, when the menu must be
// rebuilt, what a pick reports, and the face's colours per state.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quor::design {

struct IceSelectOption {
  QString id;
  QString title;
  bool operator==(const IceSelectOption&) const = default;
};

struct FaceState {
  bool enabled = true;
  bool focused = false;
  bool hovered = false;
  bool open = false;
};

struct FaceColors {
  QColor background;
  QColor border;
  double borderWidth = 1;
  bool operator==(const FaceColors&) const = default;
};

namespace IceSelectRules {
// The first matching option's title, else the first option's, else empty.
QString title(const QList<IceSelectOption>& options, const QString& selectedID);
// The first matching option's index, else 0 (also 0 with no options; callers check the count).
int selectedIndex(const QList<IceSelectOption>& options, const QString& selectedID);
QStringList titles(const QList<IceSelectOption>& options);
// The id a pick of `index` reports, or none when out of range or already selected.
std::optional<QString> pick(const QList<IceSelectOption>& options, const QString& selectedID,
                            int index);
FaceColors faceColors(const FaceState& state);
// The menu row that typing `typed` leads to from row `current`: the first title from `current`
// on (wrapping) that starts with it, ignoring case and accents; the same letter typed again
// moves to the next title with that letter. -1 when none does.
int typeAhead(const QStringList& titles, const QString& typed, int current);
QList<IceSelectOption> optionsFromVariant(const QVariantList& options);
}  // namespace IceSelectRules

// The QML side of one select: holds the inputs and derives the title, menu titles and index.
// `titles` changes only when a title does, so a new selection alone never rebuilds the menu.
class IceSelectModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList options READ options WRITE setOptions NOTIFY optionsChanged)
  Q_PROPERTY(QString selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
  Q_PROPERTY(QString title READ title NOTIFY titleChanged)
  Q_PROPERTY(QStringList titles READ titles NOTIFY titlesChanged)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
  Q_PROPERTY(int menuRebuilds READ menuRebuilds NOTIFY titlesChanged)
 public:
  using QObject::QObject;

  QVariantList options() const { return optionsVariant_; }
  void setOptions(const QVariantList& options);
  QString selectedID() const { return selectedID_; }
  void setSelectedID(const QString& id);
  QString title() const { return IceSelectRules::title(options_, selectedID_); }
  QStringList titles() const { return titles_; }
  // -1 when the menu is empty, so nothing shows as selected.
  int selectedIndex() const;
  int menuRebuilds() const { return rebuilds_; }

  // Returns the id to report for a picked index, or an empty variant when nothing is reported.
  Q_INVOKABLE QVariant pick(int index) const;
  Q_INVOKABLE int typeAhead(const QString& typed, int current) const {
    return IceSelectRules::typeAhead(titles_, typed, current);
  }
  // {background, border, borderWidth} for a state.
  Q_INVOKABLE QVariantMap face(bool enabled, bool focused, bool hovered, bool open) const;

 signals:
  void optionsChanged();
  void selectedIDChanged();
  void titleChanged();
  void titlesChanged();
  void selectedIndexChanged();

 private:
  void derive(const QString& oldTitle, int oldIndex);

  QVariantList optionsVariant_;
  QList<IceSelectOption> options_;
  QString selectedID_;
  QStringList titles_;
  int rebuilds_ = 0;
};

}  // namespace quor::design
