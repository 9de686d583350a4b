/*
 * Derives the driver's state by comparing the installed version with the bundled one, and steers
 * the prompt, the packages and the restart hint from it. Launch and activation both feed the
 * version they read into deviceChanged, which goes through setState. A package reports back
 * through packageFinished, which may itself move the state only to needsRestart; an applied
 * package waits for the next version report. The setters emit only on a real change. Coroutines
 * and callbacks hold the model by QPointer, since it may be destroyed while they wait.
 */
#include "virtual_mic_model.h"

#include "QuorFeatures/interpreter/interpreter_log.h"

namespace quor {

VirtualMicStateCase VirtualMicState::stateCase() const {
  if (std::holds_alternative<Installed>(value)) return VirtualMicStateCase::installed;
  if (std::holds_alternative<Outdated>(value)) return VirtualMicStateCase::outdated;
  if (std::holds_alternative<NeedsRestart>(value)) return VirtualMicStateCase::needsRestart;
  return VirtualMicStateCase::notInstalled;
}

VirtualMicModel::VirtualMicModel(std::int64_t bundledVersion, QString appVersion,
                                 DesktopSettingsStore& desktop, Seams seams, QObject* parent)
    : QObject(parent),
      bundledVersion_(bundledVersion),
      appVersion_(std::move(appVersion)),
      desktop_(desktop),
      seams_(std::move(seams)) {
  // Assigned directly instead of through setState, so construction neither logs nor emits. Without
  // the seam the driver counts as not installed.
  state_ = stateFor(seams_.installedVersion ? seams_.installedVersion() : std::nullopt);
}

// Releases the kept task handles while all the other members still exist.
VirtualMicModel::~VirtualMicModel() { tasks_.clear(); }

// Equality decides, not order: with version 5 bundled, 5 is installed, while 4 and 6 are both
// outdated.
VirtualMicState VirtualMicModel::stateFor(std::optional<std::int64_t> version) const {
  if (!version) return {VirtualMicState::NotInstalled{}};
  if (*version == bundledVersion_) return {VirtualMicState::Installed{*version}};
  return {VirtualMicState::Outdated{*version, bundledVersion_}};
}

QString VirtualMicModel::stateName() const { return toString(state_.stateCase()); }

qint64 VirtualMicModel::shownVersion() const {
  if (const auto* installed = std::get_if<VirtualMicState::Installed>(&state_.value)) {
    return installed->version;
  }
  if (const auto* outdated = std::get_if<VirtualMicState::Outdated>(&state_.value)) {
    return outdated->installed;
  }
  return 0;
}

bool VirtualMicModel::isReady() const {
  const auto* installed = std::get_if<VirtualMicState::Installed>(&state_.value);
  return installed && installed->version == bundledVersion_;
}

QString VirtualMicModel::promptKind() const {
  if (!prompt_) return {};
  return std::holds_alternative<VirtualMicPrompt::Update>(prompt_->value)
             ? QStringLiteral("update")
             : QStringLiteral("install");
}

qint64 VirtualMicModel::promptInstalled() const {
  if (!prompt_) return 0;
  const auto* update = std::get_if<VirtualMicPrompt::Update>(&prompt_->value);
  return update ? update->installed : 0;
}

// A failed package and a pending restart belong to the state being left, so both are cleared
// before stateChanged is emitted. A report that repeats the current state returns early and leaves
// them standing.
void VirtualMicModel::setState(const VirtualMicState& state) {
  if (state == state_) return;
  state_ = state;
  setFailedPackage({});
  setRestartPending({});
  interpreterLog({InterpreterEvent::VirtualMicState{state_.stateCase()}});
  emit stateChanged();
}

void VirtualMicModel::setPrompt(std::optional<VirtualMicPrompt> prompt) {
  if (prompt == prompt_) return;
  prompt_ = std::move(prompt);
  emit promptChanged();
}

void VirtualMicModel::setFailedPackage(const QString& failed) {
  if (failed == failedPackage_) return;
  failedPackage_ = failed;
  emit failedPackageChanged();
}

void VirtualMicModel::setRestartPending(const QString& package) {
  if (package == restartPending_) return;
  restartPending_ = package;
  emit restartPendingChanged();
}

void VirtualMicModel::setInstallPending(bool pending) {
  if (pending == installPending_) return;
  installPending_ = pending;
  emit installPendingChanged();
}

void VirtualMicModel::setTestPlaying(bool playing) {
  if (playing == isTestPlaying_) return;
  isTestPlaying_ = playing;
  emit isTestPlayingChanged();
}

void VirtualMicModel::deviceChanged(std::optional<std::int64_t> installedVersion) {
  // A missing device does not undo a pending restart.
  if (!installedVersion && state() == VirtualMicStateCase::needsRestart) return;
  setState(stateFor(installedVersion));
  // With the bundled version in place the install is over and the prompt has nothing left to
  // offer. The prompt is cleared without dismissPrompt, so no prompted version is written to the
  // settings.
  if (isReady()) {
    setInstallPending(false);
    setPrompt(std::nullopt);
  }
}

void VirtualMicModel::appLaunched() {
  deviceChanged(seams_.installedVersion ? seams_.installedVersion() : std::nullopt);
  const auto prompted = desktop_.settings().virtualMicPromptedVersion;
  // With version 5 bundled, a remembered 4 or no remembered version asks; a remembered 5 stays
  // silent.
  if (!prompted || *prompted != bundledVersion_) requestPrompt();
}

// Installed and needsRestart set no prompt and leave an existing one alone. The remembered version
// is not consulted here, so an explicit request can prompt again after a dismissal.
void VirtualMicModel::requestPrompt() {
  if (const auto* outdated = std::get_if<VirtualMicState::Outdated>(&state_.value)) {
    setPrompt(VirtualMicPrompt{VirtualMicPrompt::Update{outdated->installed, outdated->bundled}});
  } else if (std::holds_alternative<VirtualMicState::NotInstalled>(state_.value)) {
    setPrompt(VirtualMicPrompt{VirtualMicPrompt::Install{}});
  }
}

void VirtualMicModel::dismissPrompt() {
  setPrompt(std::nullopt);
  const std::int64_t bundled = bundledVersion_;
  desktop_.update([bundled](DesktopSettings& d) { d.virtualMicPromptedVersion = bundled; });
}

void VirtualMicModel::confirmPrompt() {
  install();
  dismissPrompt();
}

namespace {

QString packageName(VirtualMicPackage package) {
  return package == VirtualMicPackage::install ? QStringLiteral("install")
                                               : QStringLiteral("uninstall");
}

}  // namespace

bool VirtualMicModel::open(VirtualMicPackage package) {
  QPointer<VirtualMicModel> self(this);
  // A missing seam counts as a package that did not start. The callback may arrive after the model
  // is gone, hence the guarded pointer.
  const bool opened =
      seams_.openPackage &&
      seams_.openPackage(package, [self, package](VirtualMicPackageOutcome outcome) {
        if (self) self->packageFinished(package, outcome);
      });
  setFailedPackage(opened ? QString() : packageName(package));
  // A package that did not start changes nothing on the system, so an earlier pending restart
  // stays shown.
  if (opened) setRestartPending({});
  return opened;
}

void VirtualMicModel::packageFinished(VirtualMicPackage package, VirtualMicPackageOutcome outcome) {
  switch (outcome) {
    case VirtualMicPackageOutcome::applied:
      // The restarted server publishes the change; the device list tells of it.
      return;
    case VirtualMicPackageOutcome::failed:
      // Only an install sets this flag, so a failed uninstall must not clear it.
      if (package == VirtualMicPackage::install) setInstallPending(false);
      setFailedPackage(packageName(package));
      return;
    case VirtualMicPackageOutcome::needsRestart:
      // Known at once: no need to wait and see whether the server loads the driver.
      if (package == VirtualMicPackage::install && !isReady()) {
        setState({VirtualMicState::NeedsRestart{}});
      }
      // Has to follow setState, which clears this field whenever the state changes.
      setRestartPending(packageName(package));
      return;
  }
}

void VirtualMicModel::install() { setInstallPending(open(VirtualMicPackage::install)); }

void VirtualMicModel::uninstall() { (void)open(VirtualMicPackage::uninstall); }

// Finds out whether an install needs a restart of the audio server. If an install is pending and
// the driver state is the same after restartWait (ten seconds) as before it, the state becomes
// needsRestart.
QCoro::Task<void> VirtualMicModel::appBecameActive() {
  QPointer<VirtualMicModel> self(this);
  deviceChanged(seams_.installedVersion ? seams_.installedVersion() : std::nullopt);
  if (!installPending_ || isReady() || state() == VirtualMicStateCase::needsRestart) co_return;
  // Kept to compare after the wait: outdated 4 that is still outdated 4 leads to needsRestart,
  // while a change to installed 5 is left as it is.
  const VirtualMicState remembered = state_;
  if (seams_.sleep) {
    auto sleeping = seams_.sleep(restartWait);
    co_await std::move(sleeping);
  }
  // The model may have been destroyed during the wait, so no member may be touched before this
  // check.
  if (!self) co_return;
  deviceChanged(seams_.installedVersion ? seams_.installedVersion() : std::nullopt);
  if (state_ == remembered) setState({VirtualMicState::NeedsRestart{}});
}

QCoro::Task<void> VirtualMicModel::testPlayback() {
  // A second request during playback ends at once, so two test phrases never overlap and the flag
  // is reset only by the run that set it.
  if (isTestPlaying_) co_return;
  QPointer<VirtualMicModel> self(this);
  setTestPlaying(true);
  if (seams_.playTest) {
    auto playing = seams_.playTest();
    co_await std::move(playing);
  }
  if (self) setTestPlaying(false);
}

void VirtualMicModel::requestTestPlayback() {
  QPointer<VirtualMicModel> self(this);
  // The kept handle lets a caller start playback without awaiting it; handles of finished tasks
  // are dropped when the next one is added.
  keep([self](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto playing = self->testPlayback();
    co_await std::move(playing);
  });
}

void VirtualMicModel::requestAppBecameActive() {
  QPointer<VirtualMicModel> self(this);
  keep([self](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto checking = self->appBecameActive();
    co_await std::move(checking);
  });
}

}  // namespace quor
