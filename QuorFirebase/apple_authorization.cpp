/*
 * Runs one Apple sign-in as a coroutine that checks the window, makes a nonce, starts a controller
 * and waits for a single answer. AppleSignInRequest sits between the controller's callback and the
 * coroutine: it stores the first result and then emits a signal. The controller gets only the hash
 * of the nonce, while a successful answer carries the raw value back. Errors from the controller
 * keep their foreign form until the coroutine passes them to mapError; errors made here are
 * returned as they are.
 */
#include "QuorFirebase/apple_authorization.h"

#include <qcoro/qcorosignal.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTimer>
#include <QWindow>

#include <array>

namespace quor {
namespace {

// Digits, capitals without W, small letters, then "-._": 64 characters.
const QString& nonceAlphabet() {
  // Built once, on first use. The length must stay 64 (10 digits, 25 capitals, 26 small letters, 3
  // signs), because nonceCharacter indexes it with a byte modulo 64.
  static const QString alphabet = [] {
    QString a = QStringLiteral("0123456789");
    for (char c = 'A'; c <= 'Z'; ++c)
      if (c != 'W') a += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c) a += QLatin1Char(c);
    a += QStringLiteral("-._");
    return a;
  }();
  return alphabet;
}

// One run: the first finish resumes the waiting side, later ones do nothing.
class AppleSignInRequest : public QObject {
  Q_OBJECT
 public:
  AppleSignInRequest(QString rawNonce, QObject* anchor)
      : rawNonce_(std::move(rawNonce)), anchor_(anchor) {}

  void start(std::unique_ptr<AppleAuthorizationController> controller,
             const QList<AppleScope>& scopes) {
    // Stored before perform runs, because a controller may complete inside that call and the
    // completion releases it through this member. A controller must therefore not touch its own
    // state after completing.
    controller_ = std::move(controller);
    // The guarded pointer makes a callback that arrives after the request is destroyed do nothing.
    QPointer<AppleSignInRequest> self(this);
    controller_->perform(scopes, sha256Hex(rawNonce_), anchor_, [self](AppleCompletion completion) {
      if (self) self->complete(std::move(completion));
    });
  }

  void cancelRun() {
    if (controller_) controller_->cancel();
    // If the controller already answered from within cancel, that answer stands and this call
    // changes nothing.
    finish(std::unexpected(AuthError::of(AuthError::Kind::cancelled)));
  }

  bool isFinished() const { return answer_.has_value(); }
  // Valid only once isFinished() is true, since it dereferences the optional.
  std::variant<AppleAuthorization, AuthError, ForeignError> takeAnswer() { return *answer_; }

 signals:
  void finished();

 private:
  void complete(AppleCompletion completion) {
    if (const auto* error = std::get_if<ForeignError>(&completion)) {
      if (!answer_) {
        // Stored directly because finish() takes only an AuthError; the coroutine maps the foreign
        // error later.
        answer_ = *error;
        controller_.reset();
        emit finished();
      }
      return;
    }
    const auto& credential = std::get<AppleIDCredential>(completion);
    const auto decode = [](const std::optional<QByteArray>& bytes) -> std::optional<QString> {
      if (!bytes) return std::nullopt;
      QString text = QString::fromUtf8(*bytes);
      // fromUtf8 replaces malformed bytes instead of failing, so the text is encoded again and
      // compared. A lone 0xFF becomes U+FFFD, which encodes to three bytes, and the mismatch
      // yields none.
      if (text.toUtf8() != *bytes) return std::nullopt;
      return text;
    };
    const auto token = decode(credential.identityToken);
    // Only the identity token is required; a missing or undecodable authorization code is simply
    // left empty.
    if (!token) {
      finish(std::unexpected(AuthError::of(AuthError::Kind::invalidCredentials)));
      return;
    }
    finish(AppleAuthorization{*token, decode(credential.authorizationCode), credential.givenName,
                              credential.familyName, rawNonce_});
  }

  void finish(std::expected<AppleAuthorization, AuthError> result) {
    if (answer_) return;
    if (result)
      answer_ = *result;
    else
      answer_ = result.error();
    controller_.reset();
    // Comes last: the waiting coroutine reads the answer when it resumes, and it owns this object.
    emit finished();
  }

  QString rawNonce_;
  QPointer<QObject> anchor_;
  std::unique_ptr<AppleAuthorizationController> controller_;
  std::optional<std::variant<AppleAuthorization, AuthError, ForeignError>> answer_;
};

}  // namespace

void UnsupportedAppleAuthorizationController::perform(
    const QList<AppleScope>&, const QString&, QObject*,
    std::function<void(AppleCompletion)> completion) {
  completion(ForeignError{QString::fromLatin1(kAppleAuthorizationErrorDomain),
                          AppleAuthorizationCode::notHandled,
                          QStringLiteral("Sign in with Apple is not supported on this system")});
}

// 256 is a multiple of 64, so each character comes from exactly four byte values and none is
// favoured. Byte 200 gives index 8, '8'; byte 255 gives index 63, '_'.
QChar nonceCharacter(quint8 byte) { return nonceAlphabet().at(byte % 64); }

std::optional<QString> makeRawNonce() {
  // Eight 32-bit words are 32 bytes, one for each character of the nonce.
  std::array<quint32, 8> words{};
  // QRandomGenerator::system() reads the kernel's source and aborts rather than fall back.
  QRandomGenerator::system()->generate(words.begin(), words.end());
  const auto* bytes = reinterpret_cast<const quint8*>(words.data());
  QString nonce;
  for (int i = 0; i < 32; ++i) nonce += nonceCharacter(bytes[i]);
  return nonce;
}

QString sha256Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<std::expected<AppleAuthorization, AuthError>> requestAppleAuthorization(
    QList<AppleScope> scopes, QObject* anchor, AppleControllerFactory makeController,
    std::function<AuthError(const ForeignError&)> mapError, CancellationToken token) {
  if (!anchor || !qobject_cast<QWindow*>(anchor))
    co_return std::unexpected(AuthError::unknown(QStringLiteral("PRESENTATION_ANCHOR")));
  const auto nonce = makeRawNonce();
  if (!nonce) co_return std::unexpected(AuthError::unknown(QStringLiteral("RANDOM_SOURCE")));
  auto request = std::make_unique<AppleSignInRequest>(*nonce, anchor);
  AppleSignInRequest* run = request.get();
  auto controller = makeController ? makeController() : nullptr;
  if (!controller) controller = std::make_unique<UnsupportedAppleAuthorizationController>();
  // Cancellation may come from any thread; the run itself is finished on this one.
  const auto onCancel = token.onCancel([run] {
    // Queued with the run as context, so the call is dropped if the run is destroyed first.
    QMetaObject::invokeMethod(
        run, [run] { run->cancelRun(); }, Qt::QueuedConnection);
  });
  run->start(std::move(controller), scopes);
  // A controller can finish inside start(), as the unsupported one does. The signal has then
  // already fired, and waiting for it would never end.
  if (!run->isFinished()) co_await qCoro(run, &AppleSignInRequest::finished);
  auto answer = run->takeAnswer();
  if (auto* authorization = std::get_if<AppleAuthorization>(&answer)) co_return *authorization;
  if (auto* error = std::get_if<AuthError>(&answer)) co_return std::unexpected(*error);
  co_return std::unexpected(mapError(std::get<ForeignError>(answer)));
}

}  // namespace quor

#include "apple_authorization.moc"
