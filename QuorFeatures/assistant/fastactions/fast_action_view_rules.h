#pragma once

// What the fast-action views ask of C++: the editor's caps and Save rule, the move destinations,
// the icon table, and the title a row shows. Actions travel as the plain objects of
// FastActionsModel.actions ({id, icon, name, prompt, enabled, libraryId}).
//
//   FastActionViewRules.capName(text)              // within 256 UTF-16 units, pairs kept whole
//   FastActionViewRules.rowName(action, "vi", Texts.language, Texts.localizer)

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace quor {

class FastActionViewRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)
  Q_PROPERTY(int promptLimit READ promptLimit CONSTANT)
  Q_PROPERTY(int maxActions READ maxActions CONSTANT)
  // How many actions may be on at once; the model refuses to switch on one more.
  Q_PROPERTY(int maxEnabled READ maxEnabled CONSTANT)
  Q_PROPERTY(QString newActionIcon READ newActionIcon CONSTANT)
  // [{key, symbol, nameKey}] in the order the icon picker shows them; nameKey names what the
  // icon shows.
  Q_PROPERTY(QVariantList icons READ icons CONSTANT)
  // The placeholders the editor lists, in their order.
  Q_PROPERTY(QStringList placeholders READ placeholders CONSTANT)

 public:
  using QObject::QObject;

  static int nameLimit();
  static int promptLimit();
  static int maxActions();
  static int maxEnabled();
  static QString newActionIcon();
  static QVariantList icons();
  static QStringList placeholders();

  // The text itself when within its cap, else cut to it.
  Q_INVOKABLE static QString capName(const QString& text);
  Q_INVOKABLE static QString capPrompt(const QString& text);
  Q_INVOKABLE static bool canSave(const QString& name, const QString& prompt);
  // The action Save hands on (`original` null for a new one); null while Save is not possible.
  Q_INVOKABLE static QVariant edited(const QVariant& original, const QString& displayName,
                                     const QString& name, const QString& icon,
                                     const QString& prompt);

  Q_INVOKABLE static QString symbol(const QString& key);
  // The action's title: built-in titles in `uiLanguage`, "{my_language}" as the target's name.
  // `localizer` is the views' Localizer.
  Q_INVOKABLE static QString rowName(const QVariantMap& action, const QString& target,
                                     const QString& uiLanguage, QObject* localizer);
  // What a screen reader calls the row: nothing for a name with "#" in it.
  Q_INVOKABLE static QString rowAccessibleName(const QString& displayName);

  // -1 where the row offers no such move.
  Q_INVOKABLE static int upDestination(int index);
  Q_INVOKABLE static int downDestination(int index, int count);
  Q_INVOKABLE static int dragDestination(int from, int to);
};

}  // namespace quor
