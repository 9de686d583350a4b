#pragma once

// What every feature's wiring is handed: the build configuration, the record of services and
// the shell's own adapters, built once, in order, before any feature model. The features'
// wire…() functions read it and build their models as children of `owner`.
//
//   auto services = makeAppServices(engine, *this, localizer_, tasks_, configuration, anchor);
//   AccountWiring accounts = wireAccount(*services);

#include "QuorFeatures/dependencies/dependencies.h"
#include "QuorTranslate/wiring/task_keeper.h"
#include "core/assistant/assistant_stream.h"
#include "core/config/app_environment.h"
#include "core/defaults/defaults_suite.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;

namespace quor {

// The keyring service the application's secrets live under.
inline constexpr char kKeychainService[] = "io.quortech.translate";

class ContextPresetCatalogStore;
class CustomPresetStore;
class DeviceTokenReader;
class EmailVerificationGate;
class FirebaseAuthProvider;
class Localizer;
class MacCaptureHub;
class SettingsStore;
class SleepAssertion;
class SubtitlePresenterProxy;

// Start-up work the first screen the user can use does not need (the main window's sign-in
// screen or workspace, say); the composition root runs it once that screen is drawn, in the
// order it was added.
class AfterFirstScreen {
 public:
  // Runs `work` at once when the screen is already drawn.
  void add(std::function<void()> work);
  void run();

 private:
  std::vector<std::function<void()>> work_;
  bool ran_ = false;
};

// Where the build configuration is read: the application's resources. A build made for tests
// may replace keys of the info dictionary and read the identity options from another folder,
// so that it reaches services the test started.
struct BuildConfiguration {
  QVariantMap infoOverrides;
  QString identityFolder;  // empty: the resources' folder
};

struct AppServices {
  AppServices();
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  QQmlEngine* engine = nullptr;
  // The parent of every model the wiring builds.
  QObject* owner = nullptr;
  Localizer* localizer = nullptr;
  TaskKeeper* tasks = nullptr;
  std::shared_ptr<AfterFirstScreen> afterFirstScreen = std::make_shared<AfterFirstScreen>();

  QVariantMap info;
  std::optional<AppEnvironment> environment;
  QString interfaceLanguageDomain;
  std::unique_ptr<DefaultsSuite> standardDefaults;
  std::shared_ptr<UserDefaults> configDefaults;
  std::shared_ptr<DeviceTokenReader> reader;
  // Present only when the identity service is configured.
  std::shared_ptr<FirebaseAuthProvider> identityProvider;
  std::shared_ptr<EmailVerificationGate> gate;
  std::unique_ptr<ContextPresetCatalogStore> catalog;
  std::unique_ptr<CustomPresetStore> customPresets;
  SleepAssertion* sleep = nullptr;
  std::shared_ptr<SubtitlePresenterProxy> presenter;
  MacCaptureHub* capture = nullptr;
  SettingsStore* settings = nullptr;
  std::optional<Dependencies> deps;
  std::shared_ptr<AssistantStreaming> assistantStream;
};

// Stops the program when the build configuration lacks its required keys. `presentationAnchor`
// is the window the sign-in provider's prompts stand over when none has the focus.
std::unique_ptr<AppServices> makeAppServices(QQmlEngine& engine, QObject& owner,
                                             Localizer& localizer, TaskKeeper& tasks,
                                             const BuildConfiguration& configuration,
                                             std::function<QObject*()> presentationAnchor);

// Opens the audio platform on a thread of its own, so that the connection to the sound server
// and its answers are awaited beside the start; the next services built take it (waiting for it
// if need be). Without it they open the platform themselves.
void openAudioPlatformAhead();

// A build or system condition the application cannot run under.
[[noreturn]] void stopProgram(const QString& message);

// The time zone the backend and the live session are told.
QString timeZoneID();

}  // namespace quor
