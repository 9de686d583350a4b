/*
 * Turns sign-in, token and account calls into POSTs to the service and holds one session, in
 * memory and mirrored to the store. A sign-in goes from its request body through postJson and post
 * to adopt, which looks the account up before setSession stores and announces it. Calls made for
 * the signed-in user first ask idToken, which goes on to refresh when the cached token is too near
 * its expiry. The session, or the client itself, can change at a co_await, so code that writes
 * session_ afterwards first checks a QPointer to the client and compares the generation or the
 * uid.
 */
#include "QuorFirebase/identity_client.h"

#include "core/log/log.h"

#include <qcoro/qcoronetworkreply.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <array>
#include <utility>

namespace quor {
namespace {

// One row of the table that identityCodeName searches. The name points at a string literal, so it
// stays valid for the whole run.
struct CodeName {
  int code;
  const char* name;
};

// The size is deduced from the rows, so a row can be added without touching a count. A code
// without a row gives its ForeignError an empty description.
constexpr std::array kCodeNames{
    CodeName{IdentityErrorCode::invalidCustomToken, "ERROR_INVALID_CUSTOM_TOKEN"},
    CodeName{IdentityErrorCode::customTokenMismatch, "ERROR_CUSTOM_TOKEN_MISMATCH"},
    CodeName{IdentityErrorCode::invalidCredential, "ERROR_INVALID_CREDENTIAL"},
    CodeName{IdentityErrorCode::userDisabled, "ERROR_USER_DISABLED"},
    CodeName{IdentityErrorCode::operationNotAllowed, "ERROR_OPERATION_NOT_ALLOWED"},
    CodeName{IdentityErrorCode::emailAlreadyInUse, "ERROR_EMAIL_ALREADY_IN_USE"},
    CodeName{IdentityErrorCode::invalidEmail, "ERROR_INVALID_EMAIL"},
    CodeName{IdentityErrorCode::wrongPassword, "ERROR_WRONG_PASSWORD"},
    CodeName{IdentityErrorCode::tooManyRequests, "ERROR_TOO_MANY_REQUESTS"},
    CodeName{IdentityErrorCode::userNotFound, "ERROR_USER_NOT_FOUND"},
    CodeName{IdentityErrorCode::requiresRecentLogin, "ERROR_REQUIRES_RECENT_LOGIN"},
    CodeName{IdentityErrorCode::noSuchProvider, "ERROR_NO_SUCH_PROVIDER"},
    CodeName{IdentityErrorCode::invalidUserToken, "ERROR_INVALID_USER_TOKEN"},
    CodeName{IdentityErrorCode::networkError, "ERROR_NETWORK_REQUEST_FAILED"},
    CodeName{IdentityErrorCode::userTokenExpired, "ERROR_USER_TOKEN_EXPIRED"},
    CodeName{IdentityErrorCode::invalidAPIKey, "ERROR_INVALID_API_KEY"},
    CodeName{IdentityErrorCode::weakPassword, "ERROR_WEAK_PASSWORD"},
    CodeName{IdentityErrorCode::expiredActionCode, "ERROR_EXPIRED_ACTION_CODE"},
    CodeName{IdentityErrorCode::invalidActionCode, "ERROR_INVALID_ACTION_CODE"},
    CodeName{IdentityErrorCode::missingEmail, "ERROR_MISSING_EMAIL"},
    CodeName{IdentityErrorCode::missingPassword, "ERROR_MISSING_PASSWORD"},
    CodeName{IdentityErrorCode::keychainError, "ERROR_KEYCHAIN_ERROR"},
    CodeName{IdentityErrorCode::internalError, "ERROR_INTERNAL_ERROR"},
};

// Several texts may share one code, as EMAIL_NOT_FOUND and USER_NOT_FOUND do. The text has to be
// the complete code word, since the search compares for equality and not by prefix.
struct ServiceMessage {
  const char* message;
  int code;
};

// The service's error texts, as its client library maps them.
constexpr std::array kServiceMessages{
    ServiceMessage{"INVALID_LOGIN_CREDENTIALS", IdentityErrorCode::invalidCredential},
    ServiceMessage{"INVALID_CREDENTIAL", IdentityErrorCode::invalidCredential},
    ServiceMessage{"INVALID_IDP_RESPONSE", IdentityErrorCode::invalidCredential},
    ServiceMessage{"INVALID_PENDING_TOKEN", IdentityErrorCode::invalidCredential},
    ServiceMessage{"USER_DISABLED", IdentityErrorCode::userDisabled},
    ServiceMessage{"OPERATION_NOT_ALLOWED", IdentityErrorCode::operationNotAllowed},
    ServiceMessage{"PASSWORD_LOGIN_DISABLED", IdentityErrorCode::operationNotAllowed},
    ServiceMessage{"EMAIL_EXISTS", IdentityErrorCode::emailAlreadyInUse},
    ServiceMessage{"INVALID_EMAIL", IdentityErrorCode::invalidEmail},
    ServiceMessage{"INVALID_PASSWORD", IdentityErrorCode::wrongPassword},
    ServiceMessage{"TOO_MANY_ATTEMPTS_TRY_LATER", IdentityErrorCode::tooManyRequests},
    ServiceMessage{"EMAIL_NOT_FOUND", IdentityErrorCode::userNotFound},
    ServiceMessage{"USER_NOT_FOUND", IdentityErrorCode::userNotFound},
    ServiceMessage{"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", IdentityErrorCode::requiresRecentLogin},
    ServiceMessage{"INVALID_ID_TOKEN", IdentityErrorCode::invalidUserToken},
    ServiceMessage{"INVALID_REFRESH_TOKEN", IdentityErrorCode::invalidUserToken},
    ServiceMessage{"TOKEN_EXPIRED", IdentityErrorCode::userTokenExpired},
    ServiceMessage{"USER_TOKEN_EXPIRED", IdentityErrorCode::userTokenExpired},
    ServiceMessage{"INVALID_API_KEY", IdentityErrorCode::invalidAPIKey},
    ServiceMessage{"API_KEY_INVALID", IdentityErrorCode::invalidAPIKey},
    ServiceMessage{"WEAK_PASSWORD", IdentityErrorCode::weakPassword},
    ServiceMessage{"EXPIRED_OOB_CODE", IdentityErrorCode::expiredActionCode},
    ServiceMessage{"INVALID_OOB_CODE", IdentityErrorCode::invalidActionCode},
    ServiceMessage{"MISSING_EMAIL", IdentityErrorCode::missingEmail},
    ServiceMessage{"MISSING_PASSWORD", IdentityErrorCode::missingPassword},
};

// With this margin a token good for 3600 seconds from 12:00 is served from memory until just
// before 12:55, and a caller still has time to use it.
constexpr auto kRefreshMargin = std::chrono::minutes(5);

// Writes the stored form that userFromJson reads back. The keys are this client's own and differ
// from the service's: the service's localId is uid here.
QJsonObject userJson(const IdentityUser& user) {
  QJsonObject o{{"uid", user.uid},
                {"emailVerified", user.emailVerified},
                {"providerIds", QJsonArray::fromStringList(user.providerIds)}};
  // An absent email or name gets no key, so it is read back as absent and not as an empty string.
  if (user.email) o.insert("email", *user.email);
  if (user.displayName) o.insert("displayName", *user.displayName);
  return o;
}

// A missing key, a JSON null and a value of another type all give nullopt. An empty string counts
// as present and is returned.
std::optional<QString> optionalString(const QJsonObject& o, const char* key) {
  const auto v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// Missing fields fall back to empty values without an error. restore detects an unusable record by
// its empty uid.
IdentityUser userFromJson(const QJsonObject& o) {
  IdentityUser user;
  user.uid = o.value("uid").toString();
  user.email = optionalString(o, "email");
  user.displayName = optionalString(o, "displayName");
  user.emailVerified = o.value("emailVerified").toBool();
  for (const auto& id : o.value("providerIds").toArray()) user.providerIds << id.toString();
  return user;
}

// Request bodies are built outside the coroutines: g++ 12 cannot keep braced initialisers with
// string literals in a coroutine frame.
QJsonObject tokenBody(const QString& idToken) { return QJsonObject{{"idToken", idToken}}; }

// Serves both sign-in and sign-up. returnSecureToken asks for the ID token, refresh token and
// lifetime that adopt reads from the answer.
QJsonObject passwordBody(const QString& email, const QString& password) {
  return QJsonObject{{"email", email}, {"password", password}, {"returnSecureToken", true}};
}

// The key differs by request: a password reset names the account by email, a verification mail by
// idToken.
QJsonObject oobBody(const char* requestType, const char* key, const QString& value) {
  return QJsonObject{{"requestType", QLatin1String(requestType)}, {QLatin1String(key), value}};
}

// No new tokens are requested, because updateDisplayName reads nothing from the answer and the
// session keeps the ones it has.
QJsonObject displayNameBody(const QString& idToken, const QString& name) {
  return QJsonObject{{"idToken", idToken}, {"displayName", name}, {"returnSecureToken", false}};
}

// The provider's fields travel as one form-encoded string inside the JSON body, so the caller
// encodes them before passing them in.
QJsonObject idpBody(const QString& postBody) {
  return QJsonObject{{"postBody", postBody},
                     {"requestUri", "http://localhost"},
                     {"returnSecureToken", true},
                     {"returnIdpCredential", true}};
}

// The token sent is an authorization code, as tokenType says, and not an access or refresh token.
// The idToken beside it names the signed-in account.
QJsonObject revokeBody(const QString& idToken, const QString& code) {
  return QJsonObject{
      {"idToken", idToken}, {"providerId", "apple.com"}, {"tokenType", "CODE"}, {"token", code}};
}

}  // namespace

QString identityCodeName(int code) {
  for (const auto& entry : kCodeNames)
    if (entry.code == code) return QString::fromLatin1(entry.name);
  return {};
}

int identityCodeForServiceMessage(const QString& message) {
  // The service may add a colon and an explanation after the code.
  QString head = message.section(QLatin1Char(':'), 0, 0).trimmed();
  // Cuts at the first space as well, for a text that has no colon. The trim above must come first,
  // or a leading space would leave an empty word. "WEAK_PASSWORD : Password should be..." becomes
  // "WEAK_PASSWORD " at the colon, then "WEAK_PASSWORD", which yields 17026.
  head = head.section(QLatin1Char(' '), 0, 0);
  for (const auto& entry : kServiceMessages)
    if (head == QLatin1String(entry.message)) return entry.code;
  // An empty text ends here too, which is what post passes when an error answer has no readable
  // message.
  return IdentityErrorCode::internalError;
}

ForeignError identityError(int code) {
  return ForeignError{QString::fromLatin1(kIdentityErrorDomain), code, identityCodeName(code)};
}

// A network manager passed in stays the caller's; one made here is a child of the client and is
// deleted with it. An empty clock is replaced by the system's UTC time.
IdentityClient::IdentityClient(IdentityOptions options, std::shared_ptr<SecureStore> store,
                               QNetworkAccessManager* network, Now now, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      store_(std::move(store)),
      network_(network),
      now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })) {
  if (!network_) network_ = new QNetworkAccessManager(this);
  // Runs last because it needs store_. No listener can be registered yet, so a restored user
  // reaches listeners through their first deferred call.
  restore();
}

IdentityClient::~IdentityClient() = default;

// Returns a copy, so the caller's value does not follow later changes of the session.
std::optional<IdentityUser> IdentityClient::currentUser() const {
  if (!session_) return std::nullopt;
  return session_->user;
}

int IdentityClient::addStateListener(
    std::function<void(const std::optional<IdentityUser>&)> listener) {
  // Handles count up from 0 and are not reused after a removal, so an old handle cannot remove a
  // newer listener.
  const int handle = nextListener_++;
  listeners_.emplace(handle, std::move(listener));
  // Deferred to the event loop, so the caller has its handle before the listener runs. With this
  // as the context object the call is dropped if the client is destroyed first.
  QTimer::singleShot(0, this, [this, handle] {
    const auto found = listeners_.find(handle);
    // The listener was removed between its registration and this call.
    if (found == listeners_.end()) return;
    // A listener may remove itself while it runs. That would destroy the function in the map, so a
    // copy is called.
    const auto copy = found->second;
    // Read now and not at registration, so a sign-in that happened in between is already included.
    copy(currentUser());
  });
  return handle;
}

// An unknown handle is ignored. A listener removed while announce is running can still be called
// in that round, since announce works on copies.
void IdentityClient::removeStateListener(int handle) { listeners_.erase(handle); }

void IdentityClient::announce() {
  // Read once, so the listeners of one round all get the same value even if one of them signs out.
  const auto user = currentUser();
  // Listeners may add or remove listeners while they run.
  std::vector<std::function<void(const std::optional<IdentityUser>&)>> copies;
  for (const auto& [id, listener] : listeners_) copies.push_back(listener);
  for (const auto& listener : copies) listener(user);
}

QUrl IdentityClient::endpoint(const QString& service, const QString& path) const {
  QUrl url;
  if (options_.emulatorHost) {
    // An emulator serves both services from one host, so the service's host name becomes the first
    // part of the path, over plain http.
    url = QUrl(QStringLiteral("http://%1/%2/%3").arg(*options_.emulatorHost, service, path));
  } else {
    url = QUrl(QStringLiteral("https://%1/%2").arg(service, path));
  }
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("key"), options_.apiKey);
  url.setQuery(query);
  return url;
}

QCoro::Task<IdentityResult<QJsonObject>> IdentityClient::post(QUrl url, QByteArray body,
                                                              QByteArray contentType) {
  QPointer<IdentityClient> self(this);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  request.setTransferTimeout(static_cast<int>(transferTimeout_.count()));
  // A redirect is handed back as the answer and not followed, so a body holding a password or
  // token is not sent on to another URL. A 302 then ends as an error below, normally internalError
  // because it carries no service message.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  // The QPointer turns null when a manager passed in is destroyed before the client.
  if (!network_) co_return std::unexpected(identityError(IdentityErrorCode::networkError));
  QNetworkReply* reply = network_->post(request, body);
  co_await reply;
  // The deletion waits for the event loop, so the reply can still be read below.
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QByteArray data = reply->readAll();
  // Without an HTTP status no response arrived, as when the host cannot be reached or the request
  // times out while waiting.
  if (!status.isValid()) {
    co_return std::unexpected(identityError(IdentityErrorCode::networkError));
  }
  const auto document = QJsonDocument::fromJson(data);
  const int code = status.toInt();
  if (code >= 200 && code < 300) {
    // Callers look up keys in the result, so a 2xx answer whose body is no JSON object counts as a
    // failure.
    if (!document.isObject())
      co_return std::unexpected(identityError(IdentityErrorCode::internalError));
    co_return document.object();
  }
  // Each step gives an empty value when its key is missing, so a body that is not JSON needs no
  // check of its own and becomes internalError.
  const QString message = document.object().value("error").toObject().value("message").toString();
  co_return std::unexpected(identityError(identityCodeForServiceMessage(message)));
}

// Not a coroutine itself: it uses its reference parameters before it returns, and post takes its
// arguments by value, so nothing refers to the caller's strings while the request runs.
QCoro::Task<IdentityResult<QJsonObject>> IdentityClient::postJson(const QString& method,
                                                                  QJsonObject body,
                                                                  const QString& version) {
  const QUrl url = endpoint(QStringLiteral("identitytoolkit.googleapis.com"),
                            version + QStringLiteral("/") + method);
  return post(url, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
}

// Only reads the account and leaves session_ alone; adopt and reload decide whether the result is
// stored. refresh relies on the userNotFound and userDisabled results to tell a lost account from
// a rejected token.
QCoro::Task<IdentityResult<IdentityUser>> IdentityClient::lookup(QString idToken) {
  const QString method = QStringLiteral("accounts:lookup");
  auto answer = co_await postJson(method, tokenBody(idToken));
  if (!answer) co_return std::unexpected(answer.error());
  const auto users = answer->value("users").toArray();
  // The service can answer with success and still list no account.
  if (users.isEmpty()) co_return std::unexpected(identityError(IdentityErrorCode::userNotFound));
  const auto o = users.first().toObject();
  if (o.value("disabled").toBool())
    co_return std::unexpected(identityError(IdentityErrorCode::userDisabled));
  IdentityUser user;
  user.uid = o.value("localId").toString();
  user.email = optionalString(o, "email");
  user.displayName = optionalString(o, "displayName");
  user.emailVerified = o.value("emailVerified").toBool();
  for (const auto& p : o.value("providerUserInfo").toArray())
    user.providerIds << p.toObject().value("providerId").toString();
  co_return user;
}

QCoro::Task<IdentityResult<IdentityUser>> IdentityClient::adopt(QJsonObject answer) {
  QPointer<IdentityClient> self(this);
  // setSession raises this counter, so comparing it after the lookup shows whether the session was
  // replaced. If it is 4 here and a sign-out makes it 5, the new tokens are dropped and the client
  // stays signed out.
  const quint64 generation = generation_;
  Session session;
  session.idToken = answer.value("idToken").toString();
  session.refreshToken = answer.value("refreshToken").toString();
  bool ok = false;
  // The lifetime comes as a string of seconds. "1800" is taken as it is; "0", "86400", a missing
  // value or one that is no number falls back to 3600.
  const qint64 seconds = answer.value("expiresIn").toString().toLongLong(&ok);
  session.expiresAt = now_().addSecs(ok && seconds > 0 && seconds < 86'400 ? seconds : 3600);
  if (session.idToken.isEmpty())
    co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  auto user = co_await lookup(session.idToken);
  // The client may have been destroyed during the lookup, so this check has to come before
  // generation_ is read.
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!user) co_return std::unexpected(user.error());
  session.user = *user;
  // A sign-out or another sign-in that happened meanwhile wins.
  if (generation != generation_)
    co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  setSession(std::move(session), true);
  co_return *user;
}

// The session changes only inside adopt. A failure before that leaves an earlier sign-in as it
// was.
QCoro::Task<IdentityResult<IdentityUser>> IdentityClient::signInWithPassword(QString email,
                                                                             QString password) {
  QPointer<IdentityClient> self(this);
  const QString method = QStringLiteral("accounts:signInWithPassword");
  auto answer = co_await postJson(method, passwordBody(email, password));
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!answer) co_return std::unexpected(answer.error());
  co_return co_await adopt(*answer);
}

// Signs the new account in as well. If adopt fails, the account already exists at the service
// although the caller gets an error.
QCoro::Task<IdentityResult<IdentityUser>> IdentityClient::createUser(QString email,
                                                                     QString password) {
  QPointer<IdentityClient> self(this);
  const QString method = QStringLiteral("accounts:signUp");
  auto answer = co_await postJson(method, passwordBody(email, password));
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!answer) co_return std::unexpected(answer.error());
  co_return co_await adopt(*answer);
}

QCoro::Task<IdentityResult<IdentityUser>> IdentityClient::signInWithIdp(
    QString providerId, QString idToken, std::optional<QString> accessToken,
    std::optional<QString> rawNonce, std::optional<QString> displayName) {
  QPointer<IdentityClient> self(this);
  QUrlQuery form;
  form.addQueryItem(QStringLiteral("providerId"), providerId);
  form.addQueryItem(QStringLiteral("id_token"), idToken);
  // An empty access token is left out like an absent one, while a nonce is sent whenever it is
  // given.
  if (accessToken && !accessToken->isEmpty())
    form.addQueryItem(QStringLiteral("access_token"), *accessToken);
  if (rawNonce) form.addQueryItem(QStringLiteral("nonce"), *rawNonce);
  const QJsonObject body = idpBody(form.toString(QUrl::FullyEncoded));
  const QString method = QStringLiteral("accounts:signInWithIdp");
  auto answer = co_await postJson(method, body);
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!answer) co_return std::unexpected(answer.error());
  auto user = co_await adopt(*answer);
  // From here on the session is in place and listeners have been told. A destroyed client must not
  // be used further, so the result is returned as it is.
  if (!self || !user) co_return user;
  // The provider's name arrives only with the first authorization; keep it when the account
  // has none.
  if (displayName && !displayName->isEmpty() && !user->displayName) {
    // A failed update does not fail the sign-in; the user is then returned without the name. A
    // successful one changes the session without announcing it, so listeners see the name only
    // when they next ask for the user.
    if (co_await updateDisplayName(*displayName)) {
      if (self && session_) {
        // A copy: co_return of a member would move it out of the session.
        const IdentityUser fresh = session_->user;
        co_return fresh;
      }
    }
  }
  co_return user;
}

// Needs no session, since the address alone names the account.
QCoro::Task<IdentityResult<void>> IdentityClient::sendPasswordReset(QString email) {
  const QString method = QStringLiteral("accounts:sendOobCode");
  const QJsonObject body = oobBody("PASSWORD_RESET", "email", email);
  auto answer = co_await postJson(method, body);
  if (!answer) co_return std::unexpected(answer.error());
  co_return IdentityResult<void>{};
}

// Needs a session, whose token names the account to verify. With nobody signed in the result is
// userNotFound, passed on from idToken.
QCoro::Task<IdentityResult<void>> IdentityClient::sendEmailVerification() {
  QPointer<IdentityClient> self(this);
  auto token = co_await idToken(false);
  if (!token) co_return std::unexpected(token.error());
  const QString method = QStringLiteral("accounts:sendOobCode");
  const QJsonObject body = oobBody("VERIFY_EMAIL", "idToken", *token);
  auto answer = co_await postJson(method, body);
  if (!answer) co_return std::unexpected(answer.error());
  co_return IdentityResult<void>{};
}

QCoro::Task<IdentityResult<void>> IdentityClient::updateDisplayName(QString name) {
  QPointer<IdentityClient> self(this);
  // Remembered so that the name is not written into another account's session after the two
  // suspensions. Without a session it is empty, but idToken then fails before it is compared.
  const QString uid = session_ ? session_->user.uid : QString();
  auto token = co_await idToken(false);
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!token) co_return std::unexpected(token.error());
  const QString method = QStringLiteral("accounts:update");
  auto answer = co_await postJson(method, displayNameBody(*token, name));
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!answer) co_return std::unexpected(answer.error());
  // Runs only after the service has accepted the name, so a failure leaves the local one
  // unchanged. If another account signed in meanwhile, the call still succeeds and that session is
  // not touched.
  if (session_ && session_->user.uid == uid) {
    session_->user.displayName = name;
    persist();
  }
  co_return IdentityResult<void>{};
}

QCoro::Task<IdentityResult<IdentityUser>> IdentityClient::reload() {
  QPointer<IdentityClient> self(this);
  if (!session_) co_return std::unexpected(identityError(IdentityErrorCode::userNotFound));
  const QString uid = session_->user.uid;
  auto token = co_await idToken(false);
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!token) co_return std::unexpected(token.error());
  auto user = co_await lookup(*token);
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!user) co_return std::unexpected(user.error());
  // Replaces the user and keeps the tokens. The caller gets the account that was asked for even
  // when the session has moved on to another.
  if (session_ && session_->user.uid == uid) {
    session_->user = *user;
    persist();
  }
  co_return *user;
}

QCoro::Task<IdentityResult<QString>> IdentityClient::idToken(bool forceRefresh) {
  if (!session_) co_return std::unexpected(identityError(IdentityErrorCode::userNotFound));
  // An unreadable stored expiry is an invalid QDateTime, for which msecsTo gives 0, so it leads to
  // a refresh. Exactly 300000 ms left also refreshes; 300001 ms does not.
  if (!forceRefresh && !session_->idToken.isEmpty() &&
      now_().msecsTo(session_->expiresAt) >
          std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshMargin).count()) {
    // A copy: co_return of a member would move the cached token out of the session.
    const QString cached = session_->idToken;
    co_return cached;
  }
  co_return co_await refresh();
}

QCoro::Task<IdentityResult<QString>> IdentityClient::refresh() {
  QPointer<IdentityClient> self(this);
  if (!session_) co_return std::unexpected(identityError(IdentityErrorCode::userNotFound));
  const QString uid = session_->user.uid;
  // Kept for the lookup below, because the session may be gone once the request has returned.
  const QString oldToken = session_->idToken;
  QUrlQuery form;
  form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
  form.addQueryItem(QStringLiteral("refresh_token"), session_->refreshToken);
  const QUrl url =
      endpoint(QStringLiteral("securetoken.googleapis.com"), QStringLiteral("v1/token"));
  const QByteArray contentType = "application/x-www-form-urlencoded";
  auto answer = co_await post(url, form.toString(QUrl::FullyEncoded).toUtf8(), contentType);
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!answer) {
    // A refresh token the service no longer accepts: when the account itself is gone, say so.
    if (answer.error().code == IdentityErrorCode::invalidUserToken && !oldToken.isEmpty()) {
      // The old ID token is used only to ask about the account. If the refresh gives 17017 and the
      // lookup gives 17005, the caller gets 17005; any other outcome of the lookup leaves the
      // refresh error in force.
      auto user = co_await lookup(oldToken);
      if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
      if (!user && (user.error().code == IdentityErrorCode::userNotFound ||
                    user.error().code == IdentityErrorCode::userDisabled))
        co_return std::unexpected(user.error());
    }
    // The session stays in place after a failed refresh, so ending it is left to the caller.
    co_return std::unexpected(answer.error());
  }
  // Tokens of one account must not end up in another account's session.
  if (!session_ || session_->user.uid != uid)
    co_return std::unexpected(identityError(IdentityErrorCode::userTokenExpired));
  const QString token = answer->value("id_token").toString();
  // Checked before anything is written, so an unusable answer leaves the old tokens intact. This
  // service names its fields with underscores, unlike the answers adopt reads.
  if (token.isEmpty()) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  session_->idToken = token;
  const QString refreshToken = answer->value("refresh_token").toString();
  // An answer without a refresh token must not clear the stored one: the next refresh needs it,
  // and restore rejects a record without it.
  if (!refreshToken.isEmpty()) session_->refreshToken = refreshToken;
  bool ok = false;
  const qint64 seconds = answer->value("expires_in").toString().toLongLong(&ok);
  session_->expiresAt = now_().addSecs(ok && seconds > 0 && seconds < 86'400 ? seconds : 3600);
  persist();
  co_return token;
}

// Leaves the session signed in; the caller ends it separately with signOut.
QCoro::Task<IdentityResult<void>> IdentityClient::revokeAppleToken(QString authorizationCode) {
  QPointer<IdentityClient> self(this);
  auto token = co_await idToken(false);
  if (!self) co_return std::unexpected(identityError(IdentityErrorCode::internalError));
  if (!token) co_return std::unexpected(token.error());
  const QString method = QStringLiteral("accounts:revokeToken");
  // This method is called under v2, while the other calls of postJson use its default v1.
  const QString version = QStringLiteral("v2");
  auto answer = co_await postJson(method, revokeBody(*token, authorizationCode), version);
  if (!answer) co_return std::unexpected(answer.error());
  co_return IdentityResult<void>{};
}

// Sends nothing to the service. Listeners have run by the time it returns, and a store that cannot
// be written does not make it fail.
IdentityResult<void> IdentityClient::signOut() {
  setSession(std::nullopt, true);
  return {};
}

void IdentityClient::setSession(std::optional<Session> session, bool announceChange) {
  // Comes first, so an adopt still waiting for its lookup finds a different number and gives up.
  ++generation_;
  // Memory first: a crash before the store is written must not bring a signed-out session back.
  session_ = std::move(session);
  persist();
  // Comes last, so a listener that asks for the current user or signs out again finds memory and
  // store already updated.
  if (announceChange) announce();
}

// Writes the whole session each time. Whoever changes a field of session_ directly must call it,
// or the change is lost at the next launch.
void IdentityClient::persist() {
  if (!store_) return;
  std::optional<QString> value;
  if (session_) {
    QJsonObject o{{"version", 1},
                  {"user", userJson(session_->user)},
                  {"idToken", session_->idToken},
                  {"refreshToken", session_->refreshToken},
                  {"expiresAt", session_->expiresAt.toUTC().toString(Qt::ISODateWithMs)}};
    value = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
  }
  // Without a session the value is empty and is still passed on, so a sign-out reaches the store
  // too.
  const auto written = store_->set(value, kSessionKey);
  // Callers do not learn of a failed write. It is logged only the first time in the client's life,
  // since each token refresh would repeat it.
  if (!written && !reportedMemoryOnly_) {
    reportedMemoryOnly_ = true;
    log::error(Log::auth(),
               "the secure store is not available; the sign-in lasts only while the app runs: %1",
               pub(written.error().message));
  }
}

// Sets session_ directly, without raising the generation, writing the store or announcing.
void IdentityClient::restore() {
  if (!store_) return;
  const auto stored = store_->string(kSessionKey);
  if (!stored) return;
  const auto document = QJsonDocument::fromJson(stored->toUtf8());
  const auto o = document.object();
  Session session;
  session.user = userFromJson(o.value("user").toObject());
  session.idToken = o.value("idToken").toString();
  session.refreshToken = o.value("refreshToken").toString();
  session.expiresAt = QDateTime::fromString(o.value("expiresAt").toString(), Qt::ISODateWithMs);
  // Unreadable JSON gives an empty object, hence version 0, and is rejected here. A missing ID
  // token or expiry is accepted, because the refresh token is enough for idToken to get a new one.
  if (o.value("version").toInt() != 1 || session.user.uid.isEmpty() ||
      session.refreshToken.isEmpty()) {
    return;
  }
  session_ = std::move(session);
}

}  // namespace quor
