#pragma once

// The intro's hints for QML: one row per switched-on fast action, in list order, with the name
// the user sees and the symbol of its icon. It follows the fast actions model and re-reads the
// names when the interface language or the target language changes.
//
//   AssistantHintList { fastActions: app.fastActions; localizer: app.localizer
//                       uiLanguage: "vi"; target: "en" }     // roles actionId, name, symbol

#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"

#include "core/assistant/fast_action.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace quor {

class Localizer;

class AssistantHintList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  // A FastActionsModel; its switched-on actions become the rows.
  Q_PROPERTY(quor::FastActionsModel* fastActions READ fastActions WRITE setFastActions NOTIFY
                 fastActionsChanged)
  // The Localizer the built-in actions' titles come from.
  Q_PROPERTY(QObject* localizer READ localizer WRITE setLocalizer NOTIFY localizerChanged)
  Q_PROPERTY(QString uiLanguage READ uiLanguage WRITE setUiLanguage NOTIFY uiLanguageChanged)
  // The target language's code, named in the hints' titles.
  Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  // The same rows as values, for the transcript rows' buttons: [{id, icon (the symbol), name,
  // title}], the title being the name shown.
  Q_PROPERTY(QVariantList actions READ actionsValue NOTIFY rowsChanged)

 public:
  enum Role { ActionIdRole = Qt::UserRole + 1, NameRole, SymbolRole };

  explicit AssistantHintList(QObject* parent = nullptr);

  FastActionsModel* fastActions() const;
  void setFastActions(FastActionsModel* model);
  QObject* localizer() const;
  void setLocalizer(QObject* localizer);
  QString uiLanguage() const { return uiLanguage_; }
  void setUiLanguage(const QString& language);
  QString target() const { return target_; }
  void setTarget(const QString& code);
  int count() const { return static_cast<int>(actions_.size()); }
  QVariantList actionsValue() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void fastActionsChanged();
  void localizerChanged();
  void uiLanguageChanged();
  void targetChanged();
  void countChanged();
  void rowsChanged();

 private:
  void reload();

  QPointer<FastActionsModel> fastActions_;
  QPointer<Localizer> localizer_;
  QString uiLanguage_;
  QString target_;
  QList<FastAction> actions_;
  QList<QString> names_;
};

}  // namespace quor
