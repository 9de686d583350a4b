#pragma once

// What the conversation list shows of the live session: the committed rows as an incrementally
// updated list model, the row of the line still being spoken, the status tail and the target
// language, plus whether the list follows the newest line. The view asks it to scroll through
// `scrollToBottom` and feeds it the user scroll observer's reports.
//
//   ConversationListState { id: state; session: theSession; showOriginal: style.showOriginal }
//   ListView { model: state.rows }

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/workspace/models/conversation_row_list_model.h"
#include "QuorFeatures/workspace/models/follow_newest.h"
#include "core/localization/localizer.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariantMap>

#include <memory>

namespace quor {

class ConversationListState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quor::LiveSessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  Q_PROPERTY(bool showOriginal READ showOriginal WRITE setShowOriginal NOTIFY showOriginalChanged)
  // Speaker labels are worded in its language; without one, in English.
  Q_PROPERTY(quor::Localizer* localizer READ localizer WRITE setLocalizer NOTIFY localizerChanged)
  Q_PROPERTY(quor::ConversationRowListModel* rows READ rows NOTIFY rowsChanged)
  // {rowID, speakerLabel, languageName, time, originalText, originalLanguage, translationText,
  // translationLanguage}, absent members undefined; empty while no line is being spoken.
  Q_PROPERTY(QVariantMap liveRow READ liveRow NOTIFY liveRowChanged)
  Q_PROPERTY(bool hasLiveRow READ hasLiveRow NOTIFY liveRowChanged)
  // Empty while idle.
  Q_PROPERTY(QString tailKey READ tailKey NOTIFY tailKeyChanged)
  Q_PROPERTY(QString target READ target NOTIFY targetChanged)
  Q_PROPERTY(bool followsNewest READ followsNewest NOTIFY followsNewestChanged)
  Q_PROPERTY(bool userScrolling READ userScrolling NOTIFY userScrollingChanged)
  // The list keeps its place: true stops following (a row has the keyboard, the pointer rests on
  // a row's actions); false follows again when the list followed as it began holding.
  Q_PROPERTY(bool holdsPlace READ holdsPlace WRITE setHoldsPlace NOTIFY holdsPlaceChanged)

 public:
  explicit ConversationListState(QObject* parent = nullptr);
  ~ConversationListState() override;

  LiveSessionModel* session() const { return session_; }
  void setSession(LiveSessionModel* session);
  bool showOriginal() const { return showOriginal_; }
  void setShowOriginal(bool showOriginal);
  Localizer* localizer() const { return localizer_; }
  void setLocalizer(Localizer* localizer);

  ConversationRowListModel* rows() const { return rows_.get(); }
  QVariantMap liveRow() const { return liveRow_; }
  bool hasLiveRow() const { return !liveRow_.isEmpty(); }
  QString tailKey() const { return tailKey_; }
  QString target() const { return target_; }
  bool followsNewest() const { return follow_.followsNewest(); }
  bool userScrolling() const { return follow_.userScrolling(); }
  bool holdsPlace() const { return follow_.holding(); }
  void setHoldsPlace(bool holds);

  // The committed segment behind a row, for the row's assistant actions.
  Q_INVOKABLE bool hasSegment(const QString& rowID) const;
  // {id, speaker, original, originalLanguage, translation, translationLanguage, startMs, endMs}.
  Q_INVOKABLE QVariantMap segment(const QString& rowID) const;

  // The list's heights changed: scrolls to the bottom when following.
  Q_INVOKABLE void contentChanged();
  Q_INVOKABLE void jumpToLatest();
  // The user scroll observer's reports; metrics are {offset, contentHeight, containerHeight}.
  Q_INVOKABLE void began();
  Q_INVOKABLE void scrolled(const QVariantMap& previous, const QVariantMap& current);
  Q_INVOKABLE void ended();
  Q_INVOKABLE void stopped();

 signals:
  void sessionChanged();
  void showOriginalChanged();
  void localizerChanged();
  void rowsChanged();
  void liveRowChanged();
  void tailKeyChanged();
  void targetChanged();
  void followsNewestChanged();
  void userScrollingChanged();
  void holdsPlaceChanged();
  // Scroll the bottom anchor to the bottom edge, without animation.
  void scrollToBottom();

 private:
  const Localizer& activeLocalizer() const { return localizer_ ? *localizer_ : fallback_; }
  void makeRows();
  void refreshRows();
  void segmentsChanged();
  void updateLiveRow();
  void updateTail();
  void updateTarget();
  void publishScrolling(bool before);

  Localizer fallback_;
  QPointer<LiveSessionModel> session_;
  QPointer<Localizer> localizer_;
  bool showOriginal_ = true;
  std::unique_ptr<ConversationRowListModel> rows_;
  QHash<QUuid, TranscriptSegment> segmentsByID_;
  qsizetype segmentCount_ = 0;
  QVariantMap liveRow_;
  QString tailKey_;
  QString target_;
  FollowNewest follow_;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace quor
