// Qt Quick Test runner for the share sheet: a share model over a backend that answers on a manual
// clock, handed to the tests as `testRig` with the Localizer as `testLocalizer`. With QUOR_SHOT_DIR
// set the tests also leave a picture of each phase there.

#include "QuorFeatures/share/models/share_model.h"
#include "core/async/sleep.h"
#include "core/localization/localizer.h"
#include "tests/support/qml_test_setup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace quor {

using namespace std::chrono_literals;

// Answers every call 100 ms after it on the clock.
struct RigBackend {
  // The model's own waits and time source use this clock too, so one advance moves the answers and
  // the model's timers together.
  ManualClock clock;
  // Unset, a share call succeeds with code; set, it fails with this value.
  std::optional<ShareFailure> shareFailure;
  QString code = QStringLiteral("K7M2QX");
  // Unset, a status call fails with a network failure.
  std::optional<ShareStatus> status;
};

// The pointer is taken by value so that the suspended coroutine keeps its backend alive even after
// reset() has put another in its place.
QCoro::Task<std::expected<QString, ShareFailure>> rigShare(std::shared_ptr<RigBackend> b) {
  auto waiting = sleep(b->clock, 100ms);
  (void)co_await std::move(waiting);
  // The answer is read after the wait, so a failure set while the call is still pending decides
  // how that call ends.
  std::expected<QString, ShareFailure> answer = b->code;
  if (b->shareFailure) answer = std::unexpected(*b->shareFailure);
  co_return answer;
}

QCoro::Task<std::expected<ShareStatus, ShareLanguagesFailure>> rigStatus(
    std::shared_ptr<RigBackend> b) {
  auto waiting = sleep(b->clock, 100ms);
  (void)co_await std::move(waiting);
  std::expected<ShareStatus, ShareLanguagesFailure> answer =
      std::unexpected(ShareLanguagesFailure::network(QStringLiteral("network")));
  if (b->status) answer = *b->status;
  co_return answer;
}

QCoro::Task<std::expected<ShareLanguagesSaved, ShareLanguagesFailure>> rigApply(
    std::shared_ptr<RigBackend> b, QList<LanguageCode> languages) {
  auto waiting = sleep(b->clock, 100ms);
  (void)co_await std::move(waiting);
  QList<QString> raw;
  for (const auto& l : languages) raw.append(l.rawValue);
  std::expected<ShareLanguagesSaved, ShareLanguagesFailure> answer =
      std::unexpected(ShareLanguagesFailure::tooMany());
  // The length of the list picks the outcome: up to two languages take the saved path, three or
  // more fail as tooMany.
  if (raw.size() < 3) answer = *ShareLanguagesSaved::make(QStringLiteral("vi"), raw, 4);
  co_return answer;
}

class ShareRig : public QObject {
  Q_OBJECT
  Q_PROPERTY(quor::ShareModel* share READ share NOTIFY shareChanged)

 public:
  ShareModel* share() const { return model_.get(); }

  // A fresh model: a live session with a server session, nothing shared.
  Q_INVOKABLE void reset() {
    // A new backend drops the old code, failure, status and clock time together. Calls still
    // pending hold the old backend, whose clock advance() no longer moves.
    backend_ = std::make_shared<RigBackend>();
    auto b = backend_;
    // Captures the backend itself and not the rig, so a model stays with the clock it was built
    // on. The token is passed on so that the model can cancel a wait.
    ShareModel::Sleep wait = [b](Duration d, CancellationToken token) {
      return sleep(b->clock, d, std::move(token));
    };
    // The views let go of the old model when told of the new one.
    auto previous = std::move(model_);
    model_ = std::make_unique<ShareModel>(
        [b](ShareCall) { return rigShare(b); },
        [b](SharingCode, QList<LanguageCode> languages) {
          return rigApply(b, std::move(languages));
        },
        [b](SharingCode) { return rigStatus(b); }, QUrl(QStringLiteral("https://join.example.org")),
        wait, wait, [b] { return b->clock.now() - Instant{}; }, [](const QString&) {});
    // Both states are set before shareChanged, so views that read share on that signal find a
    // model that is already live.
    model_->sessionStateChanged({SessionState::Live{}});
    model_->serverSessionChanged(QStringLiteral("s1"));
    emit shareChanged();
    previous.reset();
  }
  // Changes what status calls answer from now on and pushes nothing to the model. A count that
  // does not convert to an integer becomes 0.
  Q_INVOKABLE void setStatus(const QStringList& languages, const QVariantMap& counts, int max) {
    std::map<QString, std::int64_t> raw;
    for (auto it = counts.begin(); it != counts.end(); ++it) raw[it.key()] = it.value().toInt();
    backend_->status = ShareStatus::make(true, QStringLiteral("vi"), languages, raw, max);
  }
  Q_INVOKABLE void failShares(bool fail) {
    backend_->shareFailure =
        fail ? std::optional(ShareFailure::transient(QStringLiteral("network"))) : std::nullopt;
  }
  // A backend call made at the current clock time falls due after advance(100).
  Q_INVOKABLE void advance(int ms) { backend_->clock.advance(std::chrono::milliseconds(ms)); }
  Q_INVOKABLE void setReconnecting(bool on) {
    model_->sessionStateChanged(on ? SessionState{SessionState::Reconnecting{}}
                                   : SessionState{SessionState::Live{}});
  }
  Q_INVOKABLE QString clipboardText() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
  }
  // Lets a later clipboardText() show only what was copied after this point.
  Q_INVOKABLE void clearClipboard() const { QGuiApplication::clipboard()->clear(); }

 signals:
  void shareChanged();

 private:
  std::shared_ptr<RigBackend> backend_;
  // Null until the first reset(), as backend_ is; setReconnecting(), advance() and the setters
  // need that call first.
  std::unique_ptr<ShareModel> model_;
};

class ShareSheetSetup : public QObject {
  Q_OBJECT

 public slots:
  // The rig is reset before it is published, so testRig.share is never null to the QML. The
  // context keeps plain pointers to rig and localizer, which is why both are members of this
  // object.
  void qmlEngineAvailable(QQmlEngine* engine) {
    rig.reset();
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testRig"), &rig);
    context->setContextProperty(QStringLiteral("testLocalizer"), &localizer);
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

 public:
  Localizer localizer;
  ShareRig rig;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::ShareSheetSetup)

#include "share_qml_setup.moc"
