/*
 * Joins the updater and the update model in both directions and chooses the framework behind them.
 * Readiness and new versions flow from updater to model, and check requests flow back. Neither
 * owns the other, so each side holds a guarded pointer.
 */
#include "QuorTranslate/wiring/update_wiring.h"

#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorUpdate/app_updater.h"
#include "QuorUpdate/feed_update_framework.h"
#include "core/localization/localizer.h"

#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>

namespace quor {

AppUpdater* wireUpdater(const AppServices& services, AppUpdateModel& update) {
  QPointer<AppUpdateModel> model = &update;
  // The constructor starts the framework and reports at once whether a check may start, so the
  // model hears this before the checker is attached below.
  auto* updater = new AppUpdater(
      makeUpdateFramework(services.info, *services.localizer),
      [model](const QString& version, std::function<void()> installNow) {
        if (model) model->updateReady(version, std::move(installNow));
      },
      [model](bool canCheck) {
        if (model) model->setCanCheckForUpdates(canCheck);
      },
      services.owner);
  QPointer<AppUpdater> checker = updater;
  update.attachChecker([checker] {
    if (checker) checker->checkForUpdates();
  });
  return updater;
}

std::unique_ptr<UpdateFramework> makeUpdateFramework(const QVariantMap& info,
                                                     const Localizer& localizer) {
  // Strict parsing makes a malformed address invalid, and the test below then refuses it, as it
  // does a missing one.
  const QUrl feed(info.value(QStringLiteral("QUOR_UPDATE_FEED_URL")).toString(), QUrl::StrictMode);
  const std::optional<QByteArray> key = FeedUpdateFramework::decodePublicKey(
      info.value(QStringLiteral("QUOR_UPDATE_PUBLIC_KEY")).toString());
  if (!FeedUpdateFramework::isAcceptedAddress(feed) || !key) {
    return std::make_unique<NullUpdateFramework>();
  }
  FeedUpdateFramework::Options options;
  options.feedURL = feed;
  options.publicKey = *key;
  options.currentVersion = info.value(QStringLiteral("CFBundleShortVersionString")).toString();
  options.stagingFolder =
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
  // Kept as a plain pointer, so the localizer must outlive the framework.
  const Localizer* texts = &localizer;
  options.notify = [texts](const QString& titleKey, const QString& bodyKey,
                           const QString& argument) {
    // Texts are looked up when the notice appears, so they follow the language of that moment. The
    // box is shown without blocking and frees itself on closing.
    auto* box = new QMessageBox(QMessageBox::Information, texts->text(titleKey),
                                texts->text(bodyKey, {argument}), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A message may name a file the user is to open: it can be copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->show();
  };
  return std::make_unique<FeedUpdateFramework>(std::move(options));
}

}  // namespace quor
