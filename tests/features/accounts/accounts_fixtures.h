/*
 * Keeps the latest scripted provider and loopback server as shared state: a QML call either
 * replaces one of them and returns a model over it, or changes what the current one answers.
 * makeAccount() uses the provider current at that moment, so makeAuth() comes first when both
 * models are to see the same user. Scripting calls such as hold() and failNextWith() likewise
 * reach the provider made last, not the one an earlier model holds.
 */
#pragma once

// Real account models over a scripted sign-in provider and a loopback backend stand-in, built on
// request from QML: for the screens' tests and their screenshots.

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "api/auth/identity_functions.h"
#include "api/http_transport.h"
#include "core/localization/localizer.h"
#include "tests/support/fake_auth_provider.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <qcoro/qcorosignal.h>

#include <QObject>

namespace quor {

// hold()'s coroutines suspend on this signal, so one emission resumes every call waiting at that
// moment.
class Release : public QObject {
  Q_OBJECT
 signals:
  void released();
};

class AccountsFixtures : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* localizer READ localizer CONSTANT)

 public:
  QObject* localizer() { return &localizer_; }

  // A sign-in model over a fresh scripted provider, with a signed-in user when `email` is set.
  Q_INVOKABLE QObject* makeAuth(const QString& email = {}, const QString& displayName = {}) {
    fake_ = std::make_shared<test::FakeAuthProvider>();
    // An empty display name becomes no name at all. The final true marks the address as verified,
    // so this password user is not held back for an address check.
    if (!email.isEmpty())
      fake_->user = AuthUser{"uid-1",
                             email,
                             displayName.isEmpty() ? std::nullopt : std::optional(displayName),
                             {SignInMethod::password},
                             true};
    // The parent keeps ownership in C++: the QML engine would otherwise take over, and could
    // collect, a parentless object returned from an invokable.
    return new AuthModel(fake_, &localizer_, this);
  }
  // The next provider calls wait until release() is called.
  Q_INVOKABLE void hold() {
    auto release = release_;
    const auto wait = [release]() -> QCoro::Task<void> {
      co_await qCoro(release.get(), &Release::released);
    };
    // A held sign-in ends as cancelled once released, an outcome for which the model shows no
    // error message.
    fake_->onSignIn = [wait]() -> QCoro::Task<AuthResult<AuthUser>> {
      co_await wait();
      co_return std::unexpected(AuthError::of(AuthError::Kind::cancelled));
    };
    fake_->onSendVerification = [wait]() -> QCoro::Task<AuthResult<void>> {
      co_await wait();
      co_return AuthResult<void>{};
    };
  }
  Q_INVOKABLE void release() { emit release_->released(); }
  Q_INVOKABLE void failNextWith(const QString& kind) {
    // Drops a hook left by hold(), so the next sign-in uses the scripted result without waiting.
    fake_->onSignIn = nullptr;
    fake_->signInResult = std::unexpected(
        kind == "network"              ? AuthError::of(AuthError::Kind::network)
        : kind == "invalidCredentials" ? AuthError::of(AuthError::Kind::invalidCredentials)
                                       : AuthError::unknown("x"));
    fake_->voidResult = std::unexpected(fake_->signInResult.error());
  }
  Q_INVOKABLE void returnUnverifiedUser() {
    fake_->onSignIn = nullptr;
    fake_->signInResult = test::passwordUser(false);
  }
  Q_INVOKABLE QStringList calls() const { return fake_->calls; }
  Q_INVOKABLE void verify(QObject* auth, const QString& email) {
    // The cast is unchecked, so auth has to be an object returned by makeAuth().
    static_cast<AuthModel*>(auth)->promptVerification(test::passwordUser(false, "u", email));
  }

  // An account model whose backend answers GET /api/v2/me with this status and body.
  Q_INVOKABLE QObject* makeAccount(int meStatus = 200, const QString& meBody = "{}") {
    // Replaces any earlier server, so request counts start again and an earlier account model
    // loses its backend.
    server_ = std::make_unique<test::BackendTestServer>();
    server_->enqueue("GET", "/api/v2/me", test::ScriptedAnswer::json(meStatus, meBody.toUtf8()));
    AuthHeaders headers{bearerFunction(fake_),
                        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    APIClient api(server_->baseURL(),
                  APIClient::urlSessionTransport(std::make_shared<HttpSession>()), headers);
    // The fixed time zone keeps results independent of the machine's own.
    return new AccountModel(
        AccountServices{fake_, api, nullptr, {}}, &localizer_, [] { return QStringLiteral("UTC"); },
        this);
  }
  Q_INVOKABLE void scriptMe(int status, const QString& body) {
    // Needs the server that makeAccount() creates, unlike requestsTo(), which answers 0 without
    // one.
    server_->enqueue("GET", "/api/v2/me", test::ScriptedAnswer::json(status, body.toUtf8()));
  }
  Q_INVOKABLE int requestsTo(const QString& path) const {
    return server_ ? server_->requestsTo(path.toUtf8()).size() : 0;
  }

 private:
  Localizer localizer_;
  std::shared_ptr<test::FakeAuthProvider> fake_ = std::make_shared<test::FakeAuthProvider>();
  std::shared_ptr<Release> release_ = std::make_shared<Release>();
  std::unique_ptr<test::BackendTestServer> server_;
};

}  // namespace quor
