/*
 * Turns the session, the permission notice and the controls around them into values for the
 * workspace's views, and the views' commands back into calls on those objects. The dock is
 * computed from the session into shown_, and dockChanged goes out when that result differs or the
 * share model is replaced. Commands arrive as names, are looked up in the same table that produced
 * them, and start asynchronous tasks kept in tasks_. Those tasks hold guarded pointers and test
 * them again after waiting, because the session or this model may be gone by then.
 */
#include "workspace_model.h"

#include "QuorFeatures/settings/language_names.h"

#include <QLocale>

#include <array>

namespace quor {

namespace {

struct ActionName {
  DockAction action;
  QStringView name;
};
// Read in both directions: actionName gives the views a name and actionFrom takes it back in
// perform(). An action without an entry here would get an empty name, and a press of its button
// would be ignored.
constexpr std::array<ActionName, 10> kActionNames{{
    {DockAction::start, u"start"},
    {DockAction::pause, u"pause"},
    {DockAction::resume, u"resume"},
    {DockAction::stop, u"stop"},
    {DockAction::reselectSource, u"reselectSource"},
    {DockAction::retry, u"retry"},
    {DockAction::openSettings, u"openSettings"},
    {DockAction::newSession, u"newSession"},
    {DockAction::share, u"share"},
    {DockAction::verifyEmail, u"verifyEmail"},
}};

QString dockSymbol(DockAction action) { return DockActions::systemImage(action); }

QVariantMap buttonView(const DockButton& button) {
  return {
      {QStringLiteral("action"), DockViews::actionName(button.action)},
      // The share button is named by the sharing copy.
      {QStringLiteral("titleKey"), button.action == DockAction::share
                                       ? QStringLiteral("share.button")
                                       : DockActions::titleKey(button.action)},
      {QStringLiteral("symbol"), dockSymbol(button.action)},
      {QStringLiteral("iconOnly"), DockActions::isIconOnly(button.action)},
      {QStringLiteral("role"), DockViews::iconRole(button.action)},
      {QStringLiteral("primary"), button.isPrimary},
      {QStringLiteral("enabled"), button.isEnabled},
      {QStringLiteral("identifier"), DockViews::identifier(button.action)},
  };
}

// Whatever is not the microphone is called systemAudio; performPermission reads the name back by
// the same rule.
QString kindName(DesktopPermissionNotice::Kind kind) {
  return kind == DesktopPermissionNotice::Kind::microphone ? QStringLiteral("microphone")
                                                           : QStringLiteral("systemAudio");
}

QString permissionActionName(DesktopPermissionNotice::Action action) {
  return action == DesktopPermissionNotice::Action::request ? QStringLiteral("request")
                                                            : QStringLiteral("openSettings");
}

}  // namespace

QString DockViews::actionName(DockAction action) {
  for (const auto& entry : kActionNames) {
    if (entry.action == action) return entry.name.toString();
  }
  return {};
}

std::optional<DockAction> DockViews::actionFrom(QStringView name) {
  for (const auto& entry : kActionNames) {
    if (entry.name == name) return entry.action;
  }
  return std::nullopt;
}

// For the start action this gives "desktop.dock.start".
QString DockViews::identifier(DockAction action) {
  return QStringLiteral("desktop.dock.") + actionName(action);
}

QString DockViews::iconRole(DockAction action) {
  switch (action) {
    case DockAction::pause:
    case DockAction::resume:
      return QStringLiteral("soft");
    case DockAction::stop:
      return QStringLiteral("danger");
    default:
      return QStringLiteral("plain");
  }
}

QString DockViews::toneName(DockTone tone) {
  switch (tone) {
    case DockTone::normal:
      return QStringLiteral("normal");
    case DockTone::live:
      return QStringLiteral("live");
    case DockTone::transitional:
      return QStringLiteral("transitional");
    case DockTone::danger:
      return QStringLiteral("danger");
  }
  return {};
}

QVariantMap DockViews::view(const DockPresentation& presentation, bool shareAvailable) {
  QVariantList leading;
  QVariantList trailing;
  const auto firstShare =
      std::find_if(presentation.buttons.begin(), presentation.buttons.end(),
                   [](const DockButton& b) { return b.action == DockAction::share; });
  // Buttons up to and including the first share button lead, and the rest trail. For pause, share,
  // stop the split falls at index 2: pause and share lead, stop trails. With no share button the
  // split is the beginning, so everything trails.
  const auto split = firstShare == presentation.buttons.end() ? presentation.buttons.begin()
                                                              : std::next(firstShare);
  for (auto it = presentation.buttons.begin(); it != presentation.buttons.end(); ++it) {
    // Skipped only after the split is fixed, so a hidden share button still divides the row: in
    // the same example pause stays leading and stop trailing.
    if (it->action == DockAction::share && !shareAvailable) continue;
    (it < split ? leading : trailing).append(buttonView(*it));
  }
  // The reason of an ended session wins over a hint.
  const QString secondLine = presentation.reasonKey.value_or(presentation.hintKey.value_or(""));
  return {
      {QStringLiteral("statusKey"), presentation.statusKey},
      {QStringLiteral("secondLineKey"), secondLine},
      {QStringLiteral("tone"), toneName(presentation.tone)},
      {QStringLiteral("leading"), leading},
      {QStringLiteral("trailing"), trailing},
      {QStringLiteral("controlsLocked"), presentation.controlsLocked},
  };
}

QVariantList PermissionViews::rows(const std::vector<DesktopPermissionNotice::Row>& rows,
                                   bool isRequestingMicrophone) {
  QVariantList out;
  for (const auto& row : rows) {
    const PermissionAction action = PermissionNoticeCard::action(row);
    out.append(QVariantMap{
        {QStringLiteral("kind"), kindName(row.kind)},
        {QStringLiteral("action"), permissionActionName(row.action)},
        {QStringLiteral("descriptionKey"), action.descriptionKey},
        {QStringLiteral("title"), action.title},
        {QStringLiteral("symbol"), action.symbol},
        {QStringLiteral("rowIdentifier"), action.rowIdentifier},
        {QStringLiteral("actionIdentifier"), action.actionIdentifier},
        {QStringLiteral("busy"), PermissionNoticeCard::isBusy(row, isRequestingMicrophone)},
    });
  }
  return out;
}

// The session, desktop, notice and navigation may each be null, and their uses are guarded.
// actions must carry a microphoneStatus, which is called here for the first status. It is called
// through actions_, as the parameter has been moved from, so actions_ has to be declared before
// microphoneStatus_ in the class.
WorkspaceModel::WorkspaceModel(LiveSessionModel* session, DesktopSettingsStore* desktop,
                               DesktopPermissionNotice* notice, DesktopNavigation* navigation,
                               DesktopActions actions, Clock& clock, QObject* parent)
    : QObject(parent),
      session_(session),
      desktop_(desktop),
      notice_(notice),
      navigation_(navigation),
      actions_(std::move(actions)),
      pulse_(new ContextBadgePulse(clock, this)),
      microphoneStatus_(actions_.microphoneStatus()) {
  if (session_) {
    // The dock is made from the state, the segments and canStart; the live line matters to
    // showsWelcome. Each signal is connected to sessionViewChanged first, so that goes out before
    // the dock is compared.
    for (auto signal : {&LiveSessionModel::stateChanged, &LiveSessionModel::segmentsChanged,
                        &LiveSessionModel::canStartChanged, &LiveSessionModel::liveLineChanged}) {
      connect(session_, signal, this, &WorkspaceModel::sessionViewChanged);
      connect(session_, signal, this, &WorkspaceModel::updatePresentation);
    }
  }
  // Gives updatePresentation a real value to compare with, so the first session signal does not
  // report a dock that has not changed.
  shown_ = presentation();
  if (notice_) {
    connect(notice_, &DesktopPermissionNotice::isDismissedChanged, this,
            &WorkspaceModel::permissionChanged);
  }
  // The permission rows read the last system audio permission from these settings.
  if (desktop_) {
    connect(desktop_, &DesktopSettingsStore::settingsChanged, this,
            &WorkspaceModel::permissionChanged);
  }
}

DockPresentation WorkspaceModel::presentation() const {
  if (!session_) return DockPresentation::make(SessionState{}, false, false);
  const SessionState state = session_->state();
  // After New session the ended session is behind the user: the dock reads as ready.
  const bool fresh = freshFrom_ && *freshFrom_ == state;
  return DockPresentation::make(fresh ? SessionState{} : state, !session_->segments().isEmpty(),
                                session_->canStart());
}

void WorkspaceModel::updatePresentation() {
  // Must come before presentation() is computed. Once the session leaves the remembered state the
  // memory is dropped; otherwise a later session that ended in an equal state would show as ready
  // instead of ended.
  if (freshFrom_ && !(session_ && *freshFrom_ == session_->state())) freshFrom_.reset();
  DockPresentation next = presentation();
  if (next == shown_) return;
  shown_ = std::move(next);
  emit dockChanged();
}

// Built from shown_ rather than computed anew, so a read agrees with the last comparison made.
// Only the share button's availability is looked up at the time of the read, which is why setShare
// emits dockChanged itself.
QVariantMap WorkspaceModel::dock() const { return DockViews::view(shown_, shareAvailable()); }

bool WorkspaceModel::isLive() const {
  return session_ && session_->state().is<SessionState::Live>();
}

bool WorkspaceModel::isPausedByUser() const {
  if (!session_) return false;
  // Held in a local because get_if returns a pointer into it.
  const SessionState state = session_->state();
  const auto* paused = std::get_if<SessionState::Paused>(&state.value);
  return paused && paused->reason == PauseReason::user;
}

bool WorkspaceModel::showsWelcome() const {
  if (!session_) return true;
  const SessionState s = session_->state();
  const bool resting = s.is<SessionState::Idle>() || s.is<SessionState::Stopping>() ||
                       s.is<SessionState::Ended>() || s.is<SessionState::Failed>();
  // A resting state is not enough: a session that ended or failed with segments or a live line
  // keeps its text on view instead of the welcome.
  return resting && session_->segments().isEmpty() && !session_->liveLine().has_value();
}

// True only with a session whose platform supplies a request function. requestMicrophone relies on
// this test before it dereferences session_.
bool WorkspaceModel::canRequestMicrophone() const {
  return session_ && static_cast<bool>(session_->deps().platform().requestMicrophonePermission);
}

bool WorkspaceModel::wantsPermissionCard() const {
  const MicrophoneSwitch* microphone = liveMicrophone();
  return microphone && microphone->wantsPermissionCard();
}

// The one source for both the rows and the banner key, so the two are decided from the same
// inputs. Without a settings store the system audio permission counts as unknown, and without a
// notice nothing counts as dismissed.
std::vector<DesktopPermissionNotice::Row> WorkspaceModel::shownPermissionRows() const {
  const SystemAudioPermission systemAudio =
      desktop_ ? desktop_->settings().lastSystemAudioPermission : SystemAudioPermission::unknown;
  return DesktopPermissionNotice::shownRows(notice_ && notice_->isDismissed(),
                                            wantsPermissionCard(), microphoneStatus_, systemAudio,
                                            canRequestMicrophone());
}

QVariantList WorkspaceModel::permissionRows() const {
  return PermissionViews::rows(shownPermissionRows(), isRequestingMicrophone_);
}

QString WorkspaceModel::permissionBannerKey() const {
  return PermissionNoticeCard::bannerMessageKey(shownPermissionRows());
}

void WorkspaceModel::setInterpreter(InterpreterControls* interpreter) {
  if (liveInterpreter() == interpreter) return;
  interpreter_ = interpreter;
  // The interface and the QObject behind it are stored side by side and must be replaced together.
  interpreterObject_ = interpreter ? interpreter->controlsObject() : nullptr;
  emit interpreterChanged();
}

void WorkspaceModel::setMicrophone(MicrophoneSwitch* microphone) {
  if (liveMicrophone() == microphone) return;
  // Without this the previous switch would go on emitting permissionChanged and refreshing the
  // status. When the new switch is null, both slots simply stay disconnected.
  for (auto& connection : microphoneConnections_) disconnect(connection);
  microphone_ = microphone;
  microphoneObject_ = microphone ? microphone->switchObject() : nullptr;
  if (microphone_) {
    microphoneConnections_[0] =
        microphone_->onWantsPermissionCardChanged(this, [this] { emit permissionChanged(); });
    // Turning the switch on or off reads the microphone status again, which may change the rows.
    microphoneConnections_[1] =
        microphone_->onIsOnChanged(this, [this] { refreshMicrophoneStatus(); });
  }
  emit microphoneChanged();
  // wantsPermissionCard now asks another switch, so the rows may differ although no permission
  // changed.
  emit permissionChanged();
}

void WorkspaceModel::setShare(ShareModel* share) {
  if (share_ == share) return;
  share_ = share;
  emit shareChanged();
  // The dock shows its share button only with a model.
  emit dockChanged();
}

void WorkspaceModel::setSubtitlePresenter(SubtitlePresenting* presenter) {
  presenter_ = presenter;
  emit subtitlesChanged();
}

bool WorkspaceModel::subtitlesVisible() const { return presenter_ && presenter_->isVisible(); }

void WorkspaceModel::keep(TaskHandle task) {
  // Finished tasks are swept when a new one is added, so the list does not grow with every
  // command; those that finish after the last command stay until the next.
  std::erase_if(tasks_, [](const TaskHandle& t) { return t.isFinished(); });
  tasks_.push_back(std::move(task));
}

void WorkspaceModel::start() {
  // The interpreter decides between its popover and the session; without it the session
  // starts with the saved topic's context.
  if (InterpreterControls* interpreter = liveInterpreter()) {
    interpreter->requestStartSession();
    return;
  }
  QPointer<LiveSessionModel> session = session_;
  QPointer<DesktopSettingsStore> desktop = desktop_;
  keep(TaskHandle::start([session, desktop](CancellationToken) -> QCoro::Task<void> {
    // The guarded pointer is tested inside the task, since the session may be destroyed before the
    // body runs.
    if (!session) co_return;
    auto starting = session->start(desktop ? desktop->startContext() : std::nullopt);
    co_await std::move(starting);
  }));
}

void WorkspaceModel::newSession() {
  QPointer<LiveSessionModel> session = session_;
  QPointer<WorkspaceModel> self(this);
  // Copied out of actions_, so the task can call it even when the model is gone by the end.
  auto newChat = actions_.newSession;
  keep(TaskHandle::start([session, self, newChat](CancellationToken) -> QCoro::Task<void> {
    if (!session || !session->canStart()) co_return;
    auto clearing = session->newSession();
    co_await std::move(clearing);
    if (self && session) {
      // Taken after the clearing has finished, so it is the state the session rests in now. The
      // dock is updated by hand because setting freshFrom_ sends no session signal.
      self->freshFrom_ = session->state();
      self->updatePresentation();
    }
    if (newChat) newChat();
  }));
}

void WorkspaceModel::perform(const QString& name) {
  const auto action = DockViews::actionFrom(name);
  if (!action) return;
  QPointer<LiveSessionModel> session = session_;
  // Runs one of the session's parameterless operations as a kept task; pause, resume, stop and
  // reselectSource differ only in the member pointer passed.
  auto run = [this, session](QCoro::Task<void> (LiveSessionModel::*op)()) {
    keep(TaskHandle::start([session, op](CancellationToken) -> QCoro::Task<void> {
      if (!session) co_return;
      auto running = ((*session).*op)();
      co_await std::move(running);
    }));
  };
  switch (*action) {
    case DockAction::start:
    // Retry takes the same road as start, so the interpreter, when there is one, decides here too.
    case DockAction::retry:
      start();
      return;
    case DockAction::pause:
      run(&LiveSessionModel::pause);
      return;
    case DockAction::resume:
      run(&LiveSessionModel::resume);
      return;
    case DockAction::stop:
      run(&LiveSessionModel::stop);
      return;
    case DockAction::reselectSource:
      run(&LiveSessionModel::reselectSource);
      return;
    case DockAction::newSession:
      newSession();
      return;
    case DockAction::openSettings:
      // The dock's button carries no kind and so goes to the system audio pane; the permission
      // rows pass the callback on for their own kind.
      if (actions_.openPrivacyPane) actions_.openPrivacyPane(AudioSourceKind::systemAudio);
      return;
    case DockAction::share:
      if (share_) share_->open();
      return;
    case DockAction::verifyEmail:
      if (actions_.verifyEmail) actions_.verifyEmail();
      return;
  }
}

void WorkspaceModel::toggleSubtitles() {
  if (!presenter_) return;
  if (presenter_->isVisible()) {
    presenter_->hide();
  } else {
    presenter_->show();
  }
}

void WorkspaceModel::toggleMicrophone() {
  if (MicrophoneSwitch* microphone = liveMicrophone()) microphone->requestToggle();
}

void WorkspaceModel::toggleInterpreterConfig() {
  if (InterpreterControls* interpreter = liveInterpreter()) interpreter->toggleConfigNow();
}

// Rebuilds the row from the names that permissionRows handed out. The match is exact: a kind other
// than "microphone" means system audio, and an action other than "request" means opening the
// settings.
void WorkspaceModel::performPermission(const QString& kind, const QString& action) {
  const DesktopPermissionNotice::Row row{
      kind == u"microphone" ? DesktopPermissionNotice::Kind::microphone
                            : DesktopPermissionNotice::Kind::systemAudio,
      action == u"request" ? DesktopPermissionNotice::Action::request
                           : DesktopPermissionNotice::Action::openSettings};
  PermissionNoticeCard::Callbacks callbacks;
  callbacks.onRequestMicrophone = [this] { requestMicrophone(); };
  callbacks.onOpenSettings = actions_.openPrivacyPane;
  PermissionNoticeCard::perform(row, callbacks);
}

void WorkspaceModel::requestMicrophone() {
  // A second press while the first request is pending does nothing.
  if (!canRequestMicrophone() || isRequestingMicrophone_) return;
  isRequestingMicrophone_ = true;
  emit permissionChanged();
  // The function is copied, so the task does not need the session to survive until it runs.
  auto request = session_->deps().platform().requestMicrophonePermission;
  QPointer<WorkspaceModel> self(this);
  keep(TaskHandle::start([self, request](CancellationToken) -> QCoro::Task<void> {
    auto asking = request();
    co_await std::move(asking);
    if (!self) co_return;
    self->isRequestingMicrophone_ = false;
    // The status is read afresh, as the request's own result is not used. It is assigned directly
    // rather than through setMicrophoneStatus, which stays silent on an equal status: the rows
    // must lose their busy mark even when the user's answer changed nothing.
    self->microphoneStatus_ = self->actions_.microphoneStatus();
    emit self->permissionChanged();
  }));
}

void WorkspaceModel::dismissPermission() {
  QPointer<WorkspaceModel> self(this);
  // dismissAction returns a callable, which the trailing parentheses run at once. The function
  // passed in withdraws the switch's wish for the card.
  PermissionNoticeCard::dismissAction(notice_, [self] {
    if (!self) return;
    if (MicrophoneSwitch* microphone = self->liveMicrophone()) {
      microphone->setWantsPermissionCard(false);
    }
  })();
}

void WorkspaceModel::openSpokenContent() {
  if (actions_.openSpokenContent) actions_.openSpokenContent();
}

void WorkspaceModel::openAudioSettings() {
  if (navigation_) navigation_->open(SettingsPage::audio);
}

void WorkspaceModel::closeDrawer() {
  if (navigation_) navigation_->setDrawer(std::nullopt);
}

QString WorkspaceModel::noticeLanguageName(const QString& code) const {
  QString name = LanguageNames::localizedName(LanguageCode{code});
  // A language that cannot be named falls back to its code, and an empty code returns before at(0)
  // is reached.
  if (name.isEmpty()) name = code;
  if (name.isEmpty()) return name;
  // A character outside the basic plane takes two UTF-16 units, so both are uppercased together;
  // cutting between them would break it. An ordinary name such as "deutsch" takes one unit and
  // becomes "Deutsch".
  const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  return QLocale().toUpper(name.left(first)) + name.mid(first);
}

void WorkspaceModel::setMicrophoneStatus(MicrophonePermission status) {
  // An unchanged status emits nothing, so repeated refreshes do not make the views read the rows
  // again.
  if (status == microphoneStatus_) return;
  microphoneStatus_ = status;
  emit permissionChanged();
}

void WorkspaceModel::refreshMicrophoneStatus() {
  if (actions_.microphoneStatus) setMicrophoneStatus(actions_.microphoneStatus());
}

}  // namespace quor
