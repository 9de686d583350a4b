/*
 * Feeds events to two reducers, one for the share and one for its viewer languages, and carries
 * out the effects they return. Control loops: an event updates the state, a signal goes out,
 * effects start coroutines, and their answers come back as new events carrying the request id they
 * were started with. send() joins the two halves by passing a changed sharing code on to the
 * language reducer. An answer may arrive while its task is still being started, so both entry
 * points can be re-entered and read the member state afresh after running effects.
 */
#include "QuorFeatures/share/models/share_model.h"

#include "QuorFeatures/share/share_qr_code.h"
#include "api/share/share_endpoints.h"
#include "core/async/sleep.h"
#include "core/log/log.h"

namespace quor {

namespace {

constexpr int kQRPixels = 672;

template <typename Case, typename Variant>
bool holds(const Variant& v) {
  return std::holds_alternative<Case>(v);
}

}  // namespace

// `log` may be empty, as it is tested before use; the other callables are invoked without a test
// and must be set. The session starts as Idle so that buttonLook() has a state to work with before
// the first report arrives.
ShareModel::ShareModel(SendShare send, SetLanguages setLanguages, FetchStatus fetchStatus,
                       QUrl joinBaseURL, Sleep sleep, Sleep pollSleep, Now now, LogLine log,
                       QObject* parent)
    : QObject(parent),
      sessionState_{SessionState::Idle{}},
      joinBaseURL_(std::move(joinBaseURL)),
      send_(std::move(send)),
      setLanguages_(std::move(setLanguages)),
      fetchStatus_(std::move(fetchStatus)),
      sleep_(std::move(sleep)),
      pollSleep_(std::move(pollSleep)),
      now_(std::move(now)),
      log_(std::move(log)) {}

ShareModel::~ShareModel() = default;

namespace {

// Parameters are taken by value because the coroutine outlives the call that starts it; references
// to the caller's arguments could dangle after the first suspension.
QCoro::Task<std::expected<QString, ShareFailure>> liveSend(APIClient api, ShareCall call) {
  std::optional<QString> reuse;
  if (call.reuseCode) reuse = call.reuseCode->value();
  auto sending = api.send(ShareSession(call.sessionId, reuse));
  auto answer = co_await std::move(sending);
  if (!answer) co_return std::unexpected(shareFailure(answer.error()));
  QString code = answer->sharingCode;
  co_return code;
}

// Fails in two ways: the request itself can fail, or it can succeed with an answer that saved()
// can't turn into a result. The second is reported as a network failure with the text "DECODING",
// so the reducer has one failure type to handle.
QCoro::Task<std::expected<ShareLanguagesSaved, ShareLanguagesFailure>> liveSetLanguages(
    APIClient api, SharingCode code, QList<LanguageCode> languages) {
  auto sending = api.send(SetShareLanguages(code, languages));
  auto answer = co_await std::move(sending);
  if (!answer) co_return std::unexpected(shareLanguagesFailure(answer.error()));
  auto saved = answer->saved();
  if (!saved) co_return std::unexpected(ShareLanguagesFailure::network(QStringLiteral("DECODING")));
  ShareLanguagesSaved out = *saved;
  co_return out;
}

// Follows the same pattern as liveSetLanguages, including the "DECODING" network failure for an
// answer without a usable status.
QCoro::Task<std::expected<ShareStatus, ShareLanguagesFailure>> liveFetchStatus(APIClient api,
                                                                               SharingCode code) {
  auto sending = api.send(GetShareStatus(code));
  auto answer = co_await std::move(sending);
  if (!answer) co_return std::unexpected(shareLanguagesFailure(answer.error()));
  auto status = answer->status();
  if (!status)
    co_return std::unexpected(ShareLanguagesFailure::network(QStringLiteral("DECODING")));
  ShareStatus out = *status;
  co_return out;
}

}  // namespace

std::unique_ptr<ShareModel> ShareModel::live(const Dependencies& deps, QUrl joinBaseURL,
                                             Clock& clock, QObject* parent) {
  // Each closure keeps its own copy of the client.
  const APIClient api = deps.api();
  // Fixes the zero point of the model's time. With a clock at 100 s here and at 130 s later,
  // now_() gives 30 s, so these times compare only with others from the same model.
  const Instant created = clock.now();
  // The clock is captured by reference here and in the `now` closure, so it must outlive the model
  // and any wait still in progress.
  Sleep wait = [&clock](Duration d, CancellationToken token) {
    return sleep(clock, d, std::move(token));
  };
  return std::make_unique<ShareModel>(
      [api](ShareCall call) { return liveSend(api, std::move(call)); },
      [api](SharingCode code, QList<LanguageCode> languages) {
        return liveSetLanguages(api, std::move(code), std::move(languages));
      },
      [api](SharingCode code) { return liveFetchStatus(api, std::move(code)); },
      std::move(joinBaseURL), wait, wait, [&clock, created] { return clock.now() - created; },
      [](const QString& line) { log::notice(Log::share(), "%1", pub(line)); }, parent);
}

void ShareModel::send(const ShareEvent& event) {
  // Taken before reduce(), which changes state_ in place. Comparing the look at the end lets
  // buttonChanged go out only when the share state really altered the button.
  const auto before = buttonLook(sessionState_);
  const auto effects = ShareReducer::reduce(state_, event);
  emit stateChanged();
  // An effect can re-enter send() if its task answers at once. The nested call then finishes
  // completely before the next effect here runs, which is why the lines below read state_ again
  // instead of keeping a value from before the loop.
  for (const auto& effect : effects) runShareEffect(effect);
  refreshQRCode();
  // Tells the language side about a new, replaced or vanished code. The test is against the code
  // the language state holds, so a share event that leaves the code alone doesn't disturb the
  // language block.
  if (state_.code() != languages_.code) {
    sendLanguages({ShareLanguagesEvent::CodeChanged{state_.code(), now_()}});
  }
  if (buttonLook(sessionState_) != before) emit buttonChanged();
}

void ShareModel::runShareEffect(const ShareEffect& effect) {
  std::visit(
      [this](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ShareEffect::Log>) {
          if (log_) log_(e.line);
        } else if constexpr (std::is_same_v<T, ShareEffect::CancelRequest>) {
          // Assigning an empty handle is how this class cancels a task: the token is then seen as
          // cancelled in shareCall, which ends without sending an event.
          requestTask_ = TaskHandle();
        } else if constexpr (std::is_same_v<T, ShareEffect::CloseSheet>) {
          setSheetPresented(false);
        } else {
          // Handles Send. startShareCall accepts nothing else, so a new effect kind needs its own
          // branch above.
          startShareCall(e);
        }
      },
      effect.value);
}

// Drops the running request before starting the next, so at most one share call holds the handle.
// The lambda copies the closures and passes a QPointer, so the task never relies on the model
// still existing.
void ShareModel::startShareCall(const ShareEffect::Send& send) {
  requestTask_ = TaskHandle();
  const auto start = ++requestStarts_;
  auto handle = TaskHandle::start([self = QPointer(this), call = send.call, id = send.requestID,
                                   delay = send.delay, sendShare = send_,
                                   sleep = sleep_](CancellationToken token) {
    return shareCall(self, sendShare, sleep, call, id, delay, std::move(token));
  });
  // Example: this start is number 1 and its task fails at once, and the reducer answers with
  // another Send. The nested start becomes number 2 and stores its handle. Back here 2 != 1, so
  // the finished outer handle is discarded and the nested request stays cancellable.
  if (requestStarts_ == start) requestTask_ = std::move(handle);
}

QCoro::Task<void> ShareModel::shareCall(QPointer<ShareModel> self, SendShare send, Sleep sleep,
                                        ShareCall call, std::int64_t id, Duration delay,
                                        CancellationToken token) {
  // A zero delay skips the wait entirely. The result of the wait is ignored because the token
  // check below covers a cancelled wait.
  if (delay > Duration::zero()) {
    auto waiting = sleep(delay, token);
    (void)co_await std::move(waiting);
  }
  if (token.isCancelled() || !self) co_return;
  auto calling = send(std::move(call));
  auto answer = co_await std::move(calling);
  // Checked again because the request may have been cancelled or the model destroyed during the
  // call. A cancelled call reports nothing, unlike statusFetch.
  if (token.isCancelled() || !self) co_return;
  if (answer) {
    self->send({ShareEvent::Succeeded{id, *answer}});
  } else {
    self->send({ShareEvent::Failed{id, answer.error()}});
  }
}

// Works like send() for the language state, but has no follow-up steps after its effects. The
// effects are held in a local list, so a nested call can change languages_ without touching the
// list being walked.
void ShareModel::sendLanguages(const ShareLanguagesEvent& event) {
  const auto effects = ShareLanguagesReducer::reduce(languages_, event);
  emit languagesChanged();
  for (const auto& effect : effects) runLanguagesEffect(effect);
}

void ShareModel::runLanguagesEffect(const ShareLanguagesEffect& effect) {
  std::visit(
      [this](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ShareLanguagesEffect::FetchStatus>) {
          startStatusFetch(e.code, e.requestID);
        } else if constexpr (std::is_same_v<T, ShareLanguagesEffect::SchedulePoll>) {
          startPoll(e.after);
        } else if constexpr (std::is_same_v<T, ShareLanguagesEffect::Apply>) {
          startApply(e.code, e.languages, e.requestID);
        } else if constexpr (std::is_same_v<T, ShareLanguagesEffect::Log>) {
          if (log_) log_(e.line);
        } else {
          // The catch-all branch stops both the poll wait and the status fetch. An apply in
          // progress is left alone. A new effect kind without its own branch would compile and end
          // up here.
          pollTask_ = TaskHandle();
          statusTask_ = TaskHandle();
        }
      },
      effect.value);
}

// Uses the same replace-then-compare steps as startShareCall, with its own counter, so a fetch
// started from within a synchronous answer keeps its handle.
void ShareModel::startStatusFetch(const SharingCode& code, std::int64_t id) {
  statusTask_ = TaskHandle();
  const auto start = ++statusStarts_;
  auto handle = TaskHandle::start(
      [self = QPointer(this), fetch = fetchStatus_, code, id](CancellationToken token) {
        return statusFetch(self, fetch, code, id, std::move(token));
      });
  if (statusStarts_ == start) statusTask_ = std::move(handle);
}

QCoro::Task<void> ShareModel::statusFetch(QPointer<ShareModel> self, FetchStatus fetch,
                                          SharingCode code, std::int64_t id,
                                          CancellationToken token) {
  auto fetching = fetch(std::move(code));
  auto answer = co_await std::move(fetching);
  if (!self) co_return;
  // Cancellation is tested before the answer, so an answer that arrives after it is discarded. The
  // fetch gets no token and runs to its end; the reducer still hears of the cancellation, with the
  // id of the fetch concerned.
  if (token.isCancelled()) {
    self->sendLanguages({ShareLanguagesEvent::StatusCancelled{id}});
  } else if (answer) {
    self->sendLanguages({ShareLanguagesEvent::StatusLoaded{id, *answer}});
  } else {
    self->sendLanguages({ShareLanguagesEvent::StatusFailed{id, answer.error()}});
  }
}

void ShareModel::startPoll(Duration after) {
  pollTask_ = TaskHandle();
  const auto start = ++pollStarts_;
  auto handle = TaskHandle::start(
      [self = QPointer(this), sleep = pollSleep_, after](CancellationToken token) {
        return pollWait(self, sleep, after, std::move(token));
      });
  if (pollStarts_ == start) pollTask_ = std::move(handle);
}

QCoro::Task<void> ShareModel::pollWait(QPointer<ShareModel> self, Sleep sleep, Duration after,
                                       CancellationToken token) {
  auto waiting = sleep(after, token);
  const bool waited = co_await std::move(waiting);
  // A cancelled wait ends silently. Otherwise the event carries the time read after the wait, not
  // the time the poll was scheduled.
  if (!waited || token.isCancelled() || !self) co_return;
  self->sendLanguages({ShareLanguagesEvent::PollTimerFired{self->now_()}});
}

void ShareModel::startApply(const SharingCode& code, const QList<LanguageCode>& languages,
                            std::int64_t id) {
  // An earlier apply keeps running (its answer is dropped by its id); the handle only ties the
  // task's end to the model.
  applyTask_ = TaskHandle::start(
      [self = QPointer(this), set = setLanguages_, code, languages, id](CancellationToken) {
        return applyCall(self, set, code, languages, id);
      });
}

QCoro::Task<void> ShareModel::applyCall(QPointer<ShareModel> self, SetLanguages set,
                                        SharingCode code, QList<LanguageCode> languages,
                                        std::int64_t id) {
  auto applying = set(std::move(code), std::move(languages));
  auto answer = co_await std::move(applying);
  // Only the model's existence is checked. No token is passed in, so the outcome of an apply is
  // reported even after a later one has begun, and the id tells them apart.
  if (!self) co_return;
  if (answer) {
    self->sendLanguages({ShareLanguagesEvent::Applied{id, *answer, self->now_()}});
  } else {
    self->sendLanguages({ShareLanguagesEvent::ApplyFailed{id, answer.error()}});
  }
}

void ShareModel::refreshQRCode() {
  const auto code = state_.code();
  if (code) {
    // send() calls this after every event, so the comparison keeps an unchanged code from being
    // rendered again. renderedCode_ is set whatever makeShareQRCode returns; the same code is
    // rendered again only after it has been cleared or replaced.
    if (code == renderedCode_) return;
    renderedCode_ = code;
    qrImage_ = makeShareQRCode(code->joinURL(joinBaseURL_), kQRPixels);
    ++qrRenders_;
    emit qrImageChanged();
    return;
  }
  // Without a code, the signal goes out only if one had been rendered before.
  if (!renderedCode_) return;
  renderedCode_.reset();
  qrImage_.reset();
  emit qrImageChanged();
}

void ShareModel::open() {
  // The order matters: the sheet is marked as presented first, then the share reducer may ask for
  // a code, and the language side hears of the opening last, after any code change that send()
  // passed on.
  setSheetPresented(true);
  send({ShareEvent::Open{}});
  sendLanguages({ShareLanguagesEvent::SheetOpened{now_()}});
}

void ShareModel::retry() { send({ShareEvent::RetryTapped{}}); }

void ShareModel::serverSessionChanged(const std::optional<QString>& id) {
  send({ShareEvent::ServerSessionChanged{id}});
}

void ShareModel::sessionStateChanged(const SessionState& state) {
  // Connecting keeps the previous value, since it can be a step of a reconnect. Reconnecting then
  // Connecting stays true throughout, while a first Connecting from Idle stays false. Other states
  // reset it.
  const bool reconnecting = state.is<SessionState::Reconnecting>()
                                ? true
                                : (state.is<SessionState::Connecting>() ? isReconnecting_ : false);
  sessionState_ = state;
  if (reconnecting != isReconnecting_) {
    isReconnecting_ = reconnecting;
    emit isReconnectingChanged();
  }
  // Emitted without a comparison, after sessionState_ is stored, because the button getters read
  // that member. send() below takes its "before" look with the new session state, so it signals
  // again only if the share state changes the button too.
  emit buttonChanged();
  send({ShareEvent::SessionStateChanged{state}});
}

void ShareModel::setCodeVisible(bool visible) {
  // The flag is the inverse of the argument. On a fresh model setCodeVisible(true) does nothing,
  // while setCodeVisible(false) sets it and logs "share_cover on".
  if (hidesSecret_ == !visible) return;
  hidesSecret_ = !visible;
  if (log_)
    log_(hidesSecret_ ? QStringLiteral("share_cover on") : QStringLiteral("share_cover off"));
  emit hidesSecretChanged();
}

void ShareModel::activityChanged(bool active) {
  sendLanguages({ShareLanguagesEvent::ActivityChanged{active, now_()}});
}

void ShareModel::addLanguage(const QString& code) {
  sendLanguages({ShareLanguagesEvent::Add{LanguageCode::fromRaw(code)}});
}
void ShareModel::removeLanguage(const QString& code) {
  sendLanguages({ShareLanguagesEvent::Remove{LanguageCode::fromRaw(code)}});
}
void ShareModel::applyLanguages() { sendLanguages({ShareLanguagesEvent::ApplyTapped{}}); }
void ShareModel::confirmRemoval() { sendLanguages({ShareLanguagesEvent::ConfirmRemoval{}}); }
void ShareModel::cancelRemoval() { sendLanguages({ShareLanguagesEvent::CancelRemoval{}}); }

void ShareModel::setSheetPresented(bool presented) {
  // The property setter, open() and the CloseSheet effect all come through here. Returning on an
  // unchanged value means SheetClosed is sent once per real closing.
  if (presented == isSheetPresented_) return;
  isSheetPresented_ = presented;
  emit isSheetPresentedChanged();
  if (!presented) sendLanguages({ShareLanguagesEvent::SheetClosed{}});
}

ShareButtonLook ShareModel::buttonLook(const SessionState& session) const {
  return ShareReducer::button(session, state_);
}

std::optional<QUrl> ShareModel::joinURL() const {
  const auto code = state_.code();
  if (!code) return std::nullopt;
  return code->joinURL(joinBaseURL_);
}

QString ShareModel::joinLinkText() const { return SharingCode::hostLine(joinBaseURL_); }

QString ShareModel::errorKind() const {
  // Null in phases other than Error, which gives the empty string.
  const auto* error = std::get_if<SharePhase::Error>(&state_.phase.value);
  if (!error) return {};
  switch (error->kind) {
    case ShareErrorKind::network:
      return QStringLiteral("network");
    case ShareErrorKind::notReady:
      return QStringLiteral("notReady");
    case ShareErrorKind::rateLimited:
      return QStringLiteral("rateLimited");
  }
  return {};
}

QString ShareModel::groupedCode() const {
  const auto code = state_.code();
  return code ? code->grouped() : QString();
}

QString ShareModel::spelledCode() const {
  const auto code = state_.code();
  if (!code) return {};
  QStringList letters;
  // Puts a space between characters: "ABCDEF" becomes "A B C D E F".
  for (const QChar c : code->value()) letters.append(QString(c));
  return letters.join(u' ');
}

QString ShareModel::joinLink() const {
  const auto url = joinURL();
  return url ? url->toString(QUrl::FullyEncoded) : QString();
}

QString ShareModel::defaultLanguageCode() const {
  const auto language = languages_.isLoaded() ? languages_.defaultLanguage() : std::nullopt;
  return language ? language->rawValue : QString();
}

QVariantList ShareModel::languageRows() const {
  QVariantList out;
  for (const auto& row : languages_.rows()) {
    // "count" is the default, and the two tests below replace it for rows without a number. Such
    // rows get a count of 0, so a reader must look at `viewers` first: 0 means no viewers only
    // together with "count".
    QString viewers = QStringLiteral("count");
    if (holds<ShareViewerCount::Unknown>(row.viewers.value)) viewers = QStringLiteral("unknown");
    if (holds<ShareViewerCount::NotApplied>(row.viewers.value)) {
      viewers = QStringLiteral("notApplied");
    }
    out.append(QVariantMap{{QStringLiteral("code"), row.language.rawValue},
                           {QStringLiteral("isDefault"), row.isDefault},
                           {QStringLiteral("viewers"), viewers},
                           {QStringLiteral("count"), row.viewers.known().value_or(0)}});
  }
  return out;
}

QString ShareModel::languagesError() const {
  if (!languages_.error) return {};
  return std::visit(
      [](const auto& f) -> QString {
        using T = std::decay_t<decltype(f)>;
        using F = ShareLanguagesFailure;
        if constexpr (std::is_same_v<T, F::CodeGone>) return QStringLiteral("codeGone");
        if constexpr (std::is_same_v<T, F::Rejected>) return QStringLiteral("rejected");
        if constexpr (std::is_same_v<T, F::Network>) return QStringLiteral("network");
        if constexpr (std::is_same_v<T, F::FeatureDisabled>) {
          return QStringLiteral("featureDisabled");
        }
        if constexpr (std::is_same_v<T, F::TooMany>) return QStringLiteral("tooMany");
        if constexpr (std::is_same_v<T, F::RateLimited>) return QStringLiteral("rateLimited");
      },
      languages_.error->value);
}

QVariantList ShareModel::removalWarningItems() const {
  QVariantList out;
  if (!languages_.removalWarning) return out;
  for (const auto& warning : *languages_.removalWarning) {
    out.append(QVariantMap{{QStringLiteral("code"), warning.language.rawValue},
                           {QStringLiteral("viewers"), warning.viewers}});
  }
  return out;
}

QStringList ShareModel::pickerExcludedCodes() const {
  QStringList out;
  for (const auto& code : languages_.pickerExcluded()) out.append(code.rawValue);
  // Sorting gives the picker a stable list that doesn't depend on the order pickerExcluded()
  // yields.
  out.sort();
  return out;
}

}  // namespace quor
