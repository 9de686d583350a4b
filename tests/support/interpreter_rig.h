#pragma once

// Real interpreter and virtual-microphone models for the views' tests: over in-memory settings,
// a session whose state the test sets, no voices and no audio output. The test steers what the
// models read from outside (the installed driver, whether its packages start, the test phrase,
// the microphone switch, the system-audio permission) and sees which packages were opened.

#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "core/async/clock.h"
#include "core/defaults/user_defaults.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quor::testing {

namespace interpreter_rig_detail {

class SteeredSession final : public InterpreterSession {
 public:
  SessionState current{};
  SessionState state() const override { return current; }
  QCoro::Task<void> start(std::optional<SonioxContext>) override { co_return; }
};

class NoVoices final : public SpeechSynthesizing {
 public:
  bool canSpeak(const LanguageCode&) const override { return false; }
  SynthesizedSpeechStream synthesize(const QString&, const LanguageCode&, float) override {
    auto [stream, continuation] = SynthesizedSpeechStream::make();
    continuation.finish();
    return std::move(stream);
  }
};

// Ends a held test phrase.
class Release : public QObject {
  Q_OBJECT
 signals:
  void released();
};

}  // namespace interpreter_rig_detail

class InterpreterRig : public QObject {
  Q_OBJECT
  Q_PROPERTY(quor::InterpreterModel* interpreter READ interpreter CONSTANT)
  Q_PROPERTY(quor::VirtualMicModel* virtualMic READ virtualMic CONSTANT)
  Q_PROPERTY(quor::DesktopSettingsStore* desktop READ desktop CONSTANT)
  Q_PROPERTY(quor::SettingsStore* settings READ settings CONSTANT)

 public:
  static constexpr std::int64_t kBundled = 3;

  explicit InterpreterRig(QObject* parent = nullptr) : QObject(parent) {
    settings_ = std::make_unique<SettingsStore>(defaults_, SettingsStore::kDefaultsKey,
                                                QStringLiteral("macos"), QStringList{"en"});
    desktop_ = std::make_unique<DesktopSettingsStore>(defaults_, DesktopSettingsStore::kDefaultsKey,
                                                      settings_->settings());
    VirtualMicModel::Seams seams;
    seams.installedVersion = [this] { return installed_; };
    seams.openPackage = [this](VirtualMicPackage package, auto finished) {
      finished_ = std::move(finished);
      packages_.append(package == VirtualMicPackage::install ? QStringLiteral("install")
                                                             : QStringLiteral("uninstall"));
      return packagesStart_;
    };
    seams.playTest = [this] { return playTest(holdsTest_ ? release_ : nullptr); };
    seams.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    virtualMic_ = std::make_unique<VirtualMicModel>(kBundled, QStringLiteral("2.4.0"), *desktop_,
                                                    std::move(seams));
    interpreter_ = std::make_unique<InterpreterModel>(
        session_, *settings_, *desktop_, *virtualMic_, [this] { return microphoneOn_; }, voices_,
        [] { return std::shared_ptr<InterpreterAudioOutput>(); },
        [this] { return desktop_->settings().lastSystemAudioPermission; }, clock_);
    QObject::connect(virtualMic_.get(), &VirtualMicModel::promptChanged, interpreter_.get(),
                     &InterpreterModel::driverPromptChanged);
  }
  ~InterpreterRig() override {
    emit release_->released();
    interpreter_.reset();
    virtualMic_.reset();
  }

  InterpreterModel* interpreter() const { return interpreter_.get(); }
  VirtualMicModel* virtualMic() const { return virtualMic_.get(); }
  DesktopSettingsStore* desktop() const { return desktop_.get(); }
  SettingsStore* settings() const { return settings_.get(); }

  // Interpreting off, only their speech read, English to Vietnamese, the driver installed, the
  // microphone off, the system audio allowed, the session idle, packages starting and the test
  // phrase ending at once.
  Q_INVOKABLE void reset() {
    emit release_->released();
    // Answered first: a prompt the last test left open would bring the popover back.
    virtualMic_->dismissPrompt();
    interpreter_->setConfigPresented(false);
    desktop_->setSettings(DesktopSettings{});
    desktop_->update([](DesktopSettings& d) {
      d.interpreterReadsTheirs = true;
      d.interpreterReadsMine = false;
    });
    packagesStart_ = true;
    holdsTest_ = false;
    microphoneOn_ = false;
    setPairInvalid(false);
    setDriver(QStringLiteral("installed"));
    setSession(QStringLiteral("idle"));
    packages_.clear();
  }

  // "installed" (the bundled version), "outdated" (one before), "notInstalled" or
  // "needsRestart" (installed by a package that started, not loaded after the wait).
  Q_INVOKABLE void setDriver(const QString& state) {
    // A missing driver does not undo a pending restart; an installed one does.
    installed_ = kBundled;
    virtualMic_->deviceChanged(installed_);
    if (state == u"outdated") installed_ = kBundled - 1;
    if (state == u"notInstalled" || state == u"needsRestart") installed_.reset();
    virtualMic_->deviceChanged(installed_);
    if (state == u"needsRestart") {
      const bool started = std::exchange(packagesStart_, true);
      virtualMic_->install();
      QCoro::waitFor(virtualMic_->appBecameActive());
      packagesStart_ = started;
      packages_.removeLast();
    }
    interpreter_->controlInputsChanged();
  }
  Q_INVOKABLE void setPackagesStart(bool start) { packagesStart_ = start; }
  // The packages opened since the last reset, in order.
  Q_INVOKABLE QStringList packages() const { return packages_; }
  // The last package started ends: "applied", "needsRestart" or "failed".
  Q_INVOKABLE void finishPackage(const QString& outcome) {
    if (!finished_) return;
    finished_(outcome == u"applied"        ? VirtualMicPackageOutcome::applied
              : outcome == u"needsRestart" ? VirtualMicPackageOutcome::needsRestart
                                           : VirtualMicPackageOutcome::failed);
  }
  // A test phrase started from now on plays until release().
  Q_INVOKABLE void holdTest() { holdsTest_ = true; }
  Q_INVOKABLE void release() { emit release_->released(); }

  Q_INVOKABLE void setInterpreting(bool on) {
    desktop_->update([on](DesktopSettings& d) { d.interpreterEnabled = on; });
  }
  Q_INVOKABLE void setReads(bool theirs, bool mine) {
    desktop_->update([theirs, mine](DesktopSettings& d) {
      d.interpreterReadsTheirs = theirs;
      d.interpreterReadsMine = mine;
    });
  }
  Q_INVOKABLE void setMicrophoneOn(bool on) {
    microphoneOn_ = on;
    interpreter_->controlInputsChanged();
  }
  Q_INVOKABLE void setSystemAudioDenied(bool denied) {
    desktop_->update([denied](DesktopSettings& d) {
      d.lastSystemAudioPermission =
          denied ? SystemAudioPermission::denied : SystemAudioPermission::granted;
    });
    interpreter_->controlInputsChanged();
  }
  // English to Vietnamese, or detected to Vietnamese: no pair to interpret.
  Q_INVOKABLE void setPairInvalid(bool invalid) {
    settings_->update([invalid](AppSettings& s) {
      s.pair.source =
          invalid ? SourceLanguage::automatic() : SourceLanguage::specific(LanguageCode("en"));
      s.pair.target = LanguageCode("vi");
    });
  }
  // The interpreter's session by its state's name ("live", "paused", ..., "idle").
  Q_INVOKABLE void setSession(const QString& name) {
    session_.current = stateNamed(name);
    interpreter_->sessionStateChanged(session_.current);
  }

  static SessionState stateNamed(const QString& state) {
    if (state == u"live") return {SessionState::Live{}};
    if (state == u"paused") return {SessionState::Paused{}};
    if (state == u"reconnecting") return {SessionState::Reconnecting{}};
    if (state == u"preparing") return {SessionState::Preparing{}};
    if (state == u"connecting") return {SessionState::Connecting{}};
    if (state == u"rotating") return {SessionState::Rotating{}};
    if (state == u"stopping") return {SessionState::Stopping{}};
    if (state == u"ended") return {SessionState::Ended{}};
    if (state == u"failed") return {SessionState::Failed{}};
    return {};
  }

 private:
  // Ends at once without a release to wait for.
  static QCoro::Task<void> playTest(std::shared_ptr<interpreter_rig_detail::Release> release) {
    if (release) co_await qCoro(release.get(), &interpreter_rig_detail::Release::released);
  }

  ManualClock clock_;
  InMemoryDefaults defaults_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<DesktopSettingsStore> desktop_;
  interpreter_rig_detail::SteeredSession session_;
  interpreter_rig_detail::NoVoices voices_;
  std::shared_ptr<interpreter_rig_detail::Release> release_ =
      std::make_shared<interpreter_rig_detail::Release>();
  std::optional<std::int64_t> installed_ = kBundled;
  bool packagesStart_ = true;
  bool holdsTest_ = false;
  bool microphoneOn_ = false;
  QStringList packages_;
  std::function<void(VirtualMicPackageOutcome)> finished_;
  std::unique_ptr<VirtualMicModel> virtualMic_;
  std::unique_ptr<InterpreterModel> interpreter_;
};

}  // namespace quor::testing
