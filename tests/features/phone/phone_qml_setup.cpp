// The phone views' QML tests: the real string tables, and onboarding models for the desktop
// platform and for a phone.

#include "QuorFeatures/phone/models/onboarding_model.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace quor {

// Puts a localizer and the two onboarding models into the root context under test names;
// systemAudioRequests lets QML see how often the permission was requested through mac.
class PhoneSetup : public QObject {
  Q_OBJECT
  Q_PROPERTY(int systemAudioRequests READ systemAudioRequests NOTIFY requestsChanged)

 public slots:
  // Qt Quick Test finds this by name, so it has to stay a slot with this name and argument.
  void qmlEngineAvailable(QQmlEngine* engine) {
    strings = std::make_unique<Localizer>(QStringLiteral("en"));
    PlatformCapabilities mac(QStringLiteral("macos"), SubtitleSurface::panel, {}, {});
    // Counts the request and finishes at once instead of asking the system. It must be set before
    // mac is handed to the model.
    mac.requestSystemAudioPermission = [this]() -> QCoro::Task<void> {
      ++requests;
      emit requestsChanged();
      co_return;
    };
    desktop = std::make_unique<OnboardingModel>(defaults, mac);
    phone = std::make_unique<OnboardingModel>(
        defaults, PlatformCapabilities(QStringLiteral("ios"), SubtitleSurface::panel, {}, {}));
    // The context does not take ownership, so the members must live as long as QML uses them.
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testLocalizer"), strings.get());
    context->setContextProperty(QStringLiteral("testDesktopOnboarding"), desktop.get());
    context->setContextProperty(QStringLiteral("testPhoneOnboarding"), phone.get());
    context->setContextProperty(QStringLiteral("testSetup"), this);
  }

 public:
  int systemAudioRequests() const { return requests; }

 signals:
  void requestsChanged();

 private:
  // Declared before the models that share it, so it is destroyed after them.
  InMemoryDefaults defaults;
  std::unique_ptr<Localizer> strings;
  std::unique_ptr<OnboardingModel> desktop;
  std::unique_ptr<OnboardingModel> phone;
  int requests = 0;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::PhoneSetup)

#include "phone_qml_setup.moc"
