/*
 * Turns the live session's signals into list rows, a live row, a tail key and a target text, each
 * announced by its own signal. Committed segments go to the row model and to a hash by id, which
 * refreshRows() keeps in step; the other values are recomputed whole and published only when they
 * differ. Scroll reports and content changes pass to the follow object, whose callbacks come back
 * as scrollToBottom and followsNewestChanged.
 */
#include "conversation_list_state.h"

#include <span>

namespace quor {

namespace {

// An absent text becomes an invalid QVariant, which QML sees as undefined, so it stays distinct
// from a text that is present but empty.
QVariant optionalText(const std::optional<QString>& text) {
  return text ? QVariant(*text) : QVariant();
}

QVariant languageOf(const std::optional<CaptionText>& caption) {
  return caption && caption->language ? QVariant(caption->language->rawValue) : QVariant();
}

QVariantMap rowItem(const ConversationRowModel& row) {
  return {
      {QStringLiteral("rowID"), row.id.toString(QUuid::WithoutBraces)},
      {QStringLiteral("speakerLabel"), optionalText(row.speakerLabel)},
      {QStringLiteral("languageName"), optionalText(row.languageName)},
      {QStringLiteral("time"), optionalText(row.time)},
      {QStringLiteral("originalText"), row.original ? QVariant(row.original->text) : QVariant()},
      {QStringLiteral("originalLanguage"), languageOf(row.original)},
      {QStringLiteral("translationText"),
       row.translation ? QVariant(row.translation->text) : QVariant()},
      {QStringLiteral("translationLanguage"), languageOf(row.translation)}};
}

// A key missing from the map reads as 0.
ScrollMetrics metrics(const QVariantMap& map) {
  return {map.value(QStringLiteral("offset")).toDouble(),
          map.value(QStringLiteral("contentHeight")).toDouble(),
          map.value(QStringLiteral("containerHeight")).toDouble(), 24};
}

// The span borrows the list's storage, so it is valid only while the list lives and is not
// modified.
std::span<const TranscriptSegment> view(const QList<TranscriptSegment>& segments) {
  return {segments.constData(), static_cast<std::size_t>(segments.size())};
}

}  // namespace

ConversationListState::ConversationListState(QObject* parent)
    : QObject(parent), follow_([this] { emit scrollToBottom(); }) {
  follow_.onFollowingChanged = [this] { emit followsNewestChanged(); };
  makeRows();
}

// The base destructor would drop these connections only after this class's members are destroyed;
// cutting them here keeps a session signal from reaching a half-destroyed object.
ConversationListState::~ConversationListState() {
  for (const auto& connection : connections_) disconnect(connection);
}

// Old connections go first, so a former session can no longer change the rows. All derived values
// are then recomputed by hand, because the new session need not signal for what it already holds;
// with null they fall back to empty.
void ConversationListState::setSession(LiveSessionModel* session) {
  if (session_ == session) return;
  for (const auto& connection : connections_) disconnect(connection);
  connections_.clear();
  session_ = session;
  if (session) {
    connections_ = {
        connect(session, &LiveSessionModel::segmentsChanged, this,
                &ConversationListState::segmentsChanged),
        connect(session, &LiveSessionModel::liveLineChanged, this,
                [this] {
                  updateLiveRow();
                  follow_.contentChanged();
                }),
        connect(session, &LiveSessionModel::stateChanged, this, &ConversationListState::updateTail),
        connect(&session->languages(), &LanguagesModel::targetChanged, this,
                &ConversationListState::updateTarget),
    };
  }
  emit sessionChanged();
  // Set before the refresh, so the next segmentsChanged() compares against this session's length
  // and not the former one's.
  segmentCount_ = session ? session->segmentCount() : 0;
  refreshRows();
  updateLiveRow();
  updateTail();
  updateTarget();
}

// Both the committed rows and the live row are built with this flag, so both are made again.
void ConversationListState::setShowOriginal(bool showOriginal) {
  if (showOriginal_ == showOriginal) return;
  showOriginal_ = showOriginal;
  emit showOriginalChanged();
  refreshRows();
  updateLiveRow();
}

void ConversationListState::setLocalizer(Localizer* localizer) {
  if (localizer_ == localizer) return;
  localizer_ = localizer;
  emit localizerChanged();
  // The cache words its speaker labels in the language it was made with.
  makeRows();
  refreshRows();
  updateLiveRow();
}

// The new model starts without rows and the index is cleared with it, so a caller that has a
// session must call refreshRows() next. The constructor needs no refresh, as no session is set
// yet.
void ConversationListState::makeRows() {
  auto previous = std::move(rows_);
  rows_ =
      std::make_unique<ConversationRowListModel>(activeLocalizer(), activeLocalizer().language());
  segmentsByID_.clear();
  emit rowsChanged();
  // Views may still hold the old model until they have read the new one.
  if (previous) previous.release()->deleteLater();
}

void ConversationListState::segmentsChanged() {
  const qsizetype count = session_ ? session_->segmentCount() : 0;
  if (count == segmentCount_) return;  // a change that keeps the length keeps the rows
  segmentCount_ = count;
  follow_.segmentCountChanged(static_cast<std::size_t>(count));
  refreshRows();
}

// Brings the model up to date, then indexes what is new. The old row count doubles as the position
// of the first segment not yet indexed: with 40 rows and 42 segments only positions 40 and 41 are
// added. After a rebuild or a shrink the hash is emptied and filled from 0.
void ConversationListState::refreshRows() {
  static const QList<TranscriptSegment> none;
  const QList<TranscriptSegment>& segments = session_ ? session_->segments() : none;
  const auto before = rows_->rowCount();
  // Asked before refresh(), because the answer concerns the rows as they stand now.
  const bool rebuild = rows_->cache().needsRebuild(view(segments), showOriginal_);
  // The lookup holds its own guarded pointer, so a session that has gone gives no start time
  // instead of a dangling access.
  QPointer<LiveSessionModel> session = session_;
  rows_->refresh(view(segments), showOriginal_,
                 [session](const QUuid& id) -> std::optional<QDateTime> {
                   return session ? session->segmentStart(id) : std::nullopt;
                 });
  // Appends only add the new segments; the earlier of two equal ids is kept.
  if (rebuild || segments.size() < before) segmentsByID_.clear();
  for (qsizetype i = segmentsByID_.isEmpty() ? 0 : before; i < segments.size(); ++i) {
    if (!segmentsByID_.contains(segments[i].id)) segmentsByID_.insert(segments[i].id, segments[i]);
  }
  if (rows_->rowCount() != before) follow_.contentChanged();
}

// An empty map stands for no live line, and hasLiveRow() relies on that. Comparing whole maps
// keeps a signal that alters nothing visible from waking the bindings.
void ConversationListState::updateLiveRow() {
  QVariantMap next;
  if (session_ && session_->liveLine()) {
    next = rowItem(ConversationRowModel::liveRow(*session_->liveLine(), showOriginal_,
                                                 activeLocalizer(), activeLocalizer().language()));
  }
  if (next == liveRow_) return;
  liveRow_ = next;
  emit liveRowChanged();
}

// A state without a tail key and a missing session both give the empty key.
void ConversationListState::updateTail() {
  const QString next =
      session_ ? ConversationTail::key(session_->state()).value_or(QString()) : QString();
  if (next == tailKey_) return;
  tailKey_ = next;
  emit tailKeyChanged();
}

void ConversationListState::updateTarget() {
  const QString next = session_ ? session_->languages().targetText() : QString();
  if (next == target_) return;
  target_ = next;
  emit targetChanged();
}

// Row ids are written without braces, a form that fromString() also accepts. Text that is no UUID
// parses to the null id.
bool ConversationListState::hasSegment(const QString& rowID) const {
  return segmentsByID_.contains(QUuid::fromString(rowID));
}

// An unknown id gives an empty map. Values come from the copy taken when the segment was indexed,
// and the times stay in milliseconds.
QVariantMap ConversationListState::segment(const QString& rowID) const {
  const auto it = segmentsByID_.constFind(QUuid::fromString(rowID));
  if (it == segmentsByID_.constEnd()) return {};
  const TranscriptSegment& s = *it;
  return {
      {QStringLiteral("id"), s.id.toString(QUuid::WithoutBraces)},
      {QStringLiteral("speaker"), optionalText(s.speaker)},
      {QStringLiteral("original"), s.original.text},
      {QStringLiteral("originalLanguage"),
       s.original.language ? QVariant(s.original.language->rawValue) : QVariant()},
      {QStringLiteral("translation"), s.translation ? QVariant(s.translation->text) : QVariant()},
      {QStringLiteral("translationLanguage"), languageOf(s.translation)},
      {QStringLiteral("startMs"), QVariant::fromValue(s.startMs)},
      {QStringLiteral("endMs"), QVariant::fromValue(s.endMs)}};
}

void ConversationListState::contentChanged() { follow_.contentChanged(); }

void ConversationListState::jumpToLatest() { follow_.jumpToLatest(); }

void ConversationListState::setHoldsPlace(bool holds) {
  if (follow_.holding() == holds) return;
  follow_.setHolding(holds);
  emit holdsPlaceChanged();
}

// Takes the flag as it was before the follow object was told, and signals only on a real change. A
// caller must therefore sample userScrolling() first, as began(), ended() and stopped() do;
// sampling afterwards would never show a difference.
void ConversationListState::publishScrolling(bool before) {
  if (before != follow_.userScrolling()) emit userScrollingChanged();
}

void ConversationListState::began() {
  const bool before = follow_.userScrolling();
  follow_.began();
  publishScrolling(before);
}

void ConversationListState::scrolled(const QVariantMap& previous, const QVariantMap& current) {
  follow_.scrolled(metrics(previous), metrics(current));
}

void ConversationListState::ended() {
  const bool before = follow_.userScrolling();
  follow_.ended();
  publishScrolling(before);
}

void ConversationListState::stopped() {
  const bool before = follow_.userScrolling();
  follow_.stopped();
  publishScrolling(before);
}

}  // namespace quor
