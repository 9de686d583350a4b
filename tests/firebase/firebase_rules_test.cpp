// The sign-in values, the adapter's mappings, the Apple run with a scripted controller, the
// start-up and the non-fatal records, and what the emulator cannot show (throttling, the Apple
// token revocation) against a stand-in on loopback.

#include "QuorFirebase/apple_authorization.h"
#include "QuorFirebase/firebase_auth_provider.h"
#include "QuorFirebase/firebase_bootstrap.h"
#include "core/async/cancellation.h"
#include "tools/loopback-servers/backend_test_server.h"

#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_provider.h"
#include "tests/support/silent_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWindow>

namespace quor {
namespace {

using K = AuthError::Kind;

// Checks the sign-in layer from plain values up to whole HTTP exchanges. Mappings are compared
// through tables, Apple's controller is replaced through a factory, and the service is played by
// loopback servers that the client reaches through the emulator host in its options. The app
// configuration is shared by the whole process, so tests that depend on it reset it first, and
// those that set it clear it at the end; a failed ASSERT skips that end, which is why the first
// reset matters. Tasks are awaited by running an event loop, so timers and replies on this thread
// keep moving.
template <typename T>
T await(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}

TEST(AuthValues, VerificationEqualityAndRawValues) {
  using M = SignInMethod;
  // Verification is needed when password is among the providers and the address is unverified.
  // Google alone needs none, Google with password does, and an account without providers does not.
  const struct {
    QList<M> providers;
    bool verified;
    bool needs;
  } cases[] = {{{M::google}, false, false},
               {{M::password}, false, true},
               {{M::google, M::password}, false, true},
               {{M::password}, true, false},
               {{}, false, false}};
  for (const auto& c : cases)
    EXPECT_EQ((AuthUser{"u", {}, {}, c.providers, c.verified}.needsEmailVerification()), c.needs);
  // Equality takes the order of the providers into account: the same two methods swapped make a
  // different user, so code that reorders the list makes an unchanged account look changed.
  EXPECT_NE((AuthUser{"u", {}, {}, {M::google, M::password}, true}),
            (AuthUser{"u", {}, {}, {M::password, M::google}, true}));
  EXPECT_EQ(signInMethodFromString(u"apple"), M::apple);
  // The match is exact, including case. The service's own provider id, "apple.com", is not a raw
  // value here; it is translated in mapUser.
  for (const auto raw : {u"apple.com", u"Apple", u""})
    EXPECT_EQ(signInMethodFromString(raw), std::nullopt);
  EXPECT_EQ(AuthError::unknown("a"), AuthError::unknown("a"));
  // An unknown error carries a text that takes part in the comparison, so two unknown failures are
  // equal only if their texts are.
  EXPECT_NE(AuthError::unknown("a"), AuthError::unknown("b"));
  EXPECT_NE(AuthError::unknown(""), AuthError::of(K::cancelled));
  EXPECT_EQ(AuthError::of(K::cancelled), AuthError::of(K::cancelled));
}

TEST(FirebaseMapping, UsersAndErrors) {
  // Five provider ids give four methods: "phone" has no counterpart and is dropped, while the
  // order stays and the repeated password is not merged.
  const IdentityUser user{"u1",
                          "a@b.c",
                          std::nullopt,
                          false,
                          {"password", "phone", "google.com", "apple.com", "password"}};
  EXPECT_EQ(FirebaseAuthProvider::mapUser(user).providers,
            (QList<SignInMethod>{SignInMethod::password, SignInMethod::google, SignInMethod::apple,
                                 SignInMethod::password}));
  const auto identity = [](int code) { return identityError(code); };
  // Wrong password, unknown user and invalid credential end in one kind, so a failed sign-in does
  // not tell them apart. What has no kind of its own becomes unknown with a text: the error's
  // domain for Google, Apple and the unlisted identity code 12345, but the code's name for a
  // listed one such as the disabled user.
  const struct {
    ForeignError error;
    AuthError mapped;
  } cases[] = {
      {{kGoogleSignInErrorDomain, GoogleSignInCode::canceled, ""}, AuthError::of(K::cancelled)},
      {{kGoogleSignInErrorDomain, GoogleSignInCode::unknown, ""},
       AuthError::unknown(kGoogleSignInErrorDomain)},
      {{kAppleAuthorizationErrorDomain, AppleAuthorizationCode::canceled, ""},
       AuthError::of(K::cancelled)},
      {{kAppleAuthorizationErrorDomain, AppleAuthorizationCode::notHandled, ""},
       AuthError::unknown(kAppleAuthorizationErrorDomain)},
      {identity(IdentityErrorCode::invalidCredential), AuthError::of(K::invalidCredentials)},
      {identity(IdentityErrorCode::wrongPassword), AuthError::of(K::invalidCredentials)},
      {identity(IdentityErrorCode::userNotFound), AuthError::of(K::invalidCredentials)},
      {identity(IdentityErrorCode::emailAlreadyInUse), AuthError::of(K::emailInUse)},
      {identity(IdentityErrorCode::tooManyRequests), AuthError::of(K::tooManyRequests)},
      {identity(IdentityErrorCode::requiresRecentLogin), AuthError::of(K::requiresRecentLogin)},
      {identity(IdentityErrorCode::networkError), AuthError::of(K::network)},
      {identity(IdentityErrorCode::weakPassword), AuthError::of(K::weakPassword)},
      {identity(IdentityErrorCode::userDisabled), AuthError::unknown("ERROR_USER_DISABLED")},
      {{kIdentityErrorDomain, 12345, ""}, AuthError::unknown(kIdentityErrorDomain)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FirebaseAuthProvider::mapError(c.error), c.mapped) << c.error.code;
  EXPECT_TRUE(FirebaseAuthProvider::isAccountGone(identity(IdentityErrorCode::userNotFound)));
  // A disabled account still exists, and a network failure says nothing about the account, so
  // neither may be taken as proof that it has been deleted.
  EXPECT_FALSE(FirebaseAuthProvider::isAccountGone(identity(IdentityErrorCode::userDisabled)));
  EXPECT_FALSE(FirebaseAuthProvider::isAccountGone(identity(IdentityErrorCode::networkError)));
  // The service's texts, with and without an explanation after them.
  EXPECT_EQ(
      identityCodeForServiceMessage("WEAK_PASSWORD : Password should be at least 6 characters"),
      IdentityErrorCode::weakPassword);
  EXPECT_EQ(identityCodeForServiceMessage("INVALID_LOGIN_CREDENTIALS"),
            IdentityErrorCode::invalidCredential);
  // A text that matches no entry still gets a code, so a message the service adds later ends as an
  // internal error.
  EXPECT_EQ(identityCodeForServiceMessage("SOMETHING_NEW"), IdentityErrorCode::internalError);
}

TEST(FirebaseProvider, WithoutConfigurationEverythingIsNotConfigured) {
  FirebaseApp::resetForTesting();
  FirebaseAuthProvider auth([] { return nullptr; });
  EXPECT_EQ(auth.currentUser(), std::nullopt);
  auto states = auth.authStates();
  // The result is an optional around an optional: the outer one says whether the stream gave a
  // value, the inner one whether a user is signed in. The first read gives a value that means
  // "signed out"; the second gives no value, so the stream is over and a loop over it ends.
  const auto first = test::nextState(states);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, std::nullopt);
  EXPECT_EQ(test::nextState(states), std::nullopt);  // ended
  const AuthError off = AuthError::of(K::notConfigured);
  EXPECT_EQ(await(auth.sendPasswordReset("a@b.c")).error(), off);
  EXPECT_EQ(await(auth.idToken(false)).error(), off);
  EXPECT_EQ(await(auth.signInWithGoogle()).error(), off);
  EXPECT_EQ(await(auth.signInWithApple()).error(), off);
  // The configuration is checked before the window. This provider has no window either, yet it
  // answers notConfigured, where a configured one with an Apple account answers
  // PRESENTATION_ANCHOR.
  EXPECT_EQ(await(auth.appleRevocationCode()).error(), off);
  EXPECT_EQ(auth.signOut().error(), off);
  EXPECT_FALSE(FirebaseAuthProvider::handle(QUrl("https://example.com/callback?code=1")));
}

TEST(AppleRun, NonceAndHash) {
  // Digits take 0 to 9 and capitals start at 10. As W is left out, they end at 34 and 'a' is 35,
  // not 36. After 63 the count starts again, so 64 gives '0'; 256 is a multiple of 64, so wrapping
  // favours no character.
  const struct {
    quint8 byte;
    QChar c;
  } table[] = {{0, '0'}, {10, 'A'}, {35, 'a'}, {63, '_'}, {64, '0'}};
  for (const auto& t : table) EXPECT_EQ(nonceCharacter(t.byte), t.c) << int(t.byte);
  for (int b = 0; b < 256; ++b) EXPECT_NE(nonceCharacter(quint8(b)), QChar('W'));
  const auto a = makeRawNonce(), b = makeRawNonce();
  // Making a nonce can fail, so both are checked before they are dereferenced.
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->size(), 32);
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Scripted in place of Apple's controller.
struct ScriptedController : AppleAuthorizationController {
  // Lives apart from the controller, because each run builds a new controller and takes ownership
  // of it. The log outlasts them and adds up over runs, so its counts are totals for the whole
  // test.
  struct Log {
    int performs = 0;
    int cancels = 0;
    QList<AppleScope> scopes;
    QString hashedNonce;
    std::function<void(AppleCompletion)> completion;
  };
  std::shared_ptr<Log> log;
  // When empty, the controller never answers by itself, and the run ends only by cancellation or
  // by a call to the logged completion.
  std::optional<AppleCompletion> answerAtOnce;
  void perform(const QList<AppleScope>& scopes, const QString& nonce, QObject*,
               std::function<void(AppleCompletion)> completion) override {
    ++log->performs;
    log->scopes = scopes;
    log->hashedNonce = nonce;
    log->completion = completion;
    if (answerAtOnce) {
      auto answer = *answerAtOnce;
      // The answer comes from the event loop after perform has returned, not from inside it. The
      // lambda holds its own copies, so it does not need the controller to be alive when the timer
      // fires.
      QTimer::singleShot(0, [completion, answer] { completion(answer); });
    }
  }
  // Counts and does not complete, so the cancelled result has to come from the request itself and
  // not from an answer of the controller.
  void cancel() override { ++log->cancels; }
};

TEST(AppleRun, FirstFinishWins) {
  QWindow window;
  auto log = std::make_shared<ScriptedController::Log>();
  // Works in two steps: the outer call fixes the scripted answer, and the function it returns is
  // what the request calls to get its controller.
  const auto factory = [log](std::optional<AppleCompletion> answer) {
    return [log, answer] {
      auto c = std::make_unique<ScriptedController>();
      c->log = log;
      c->answerAtOnce = answer;
      return std::unique_ptr<AppleAuthorizationController>(std::move(c));
    };
  };
  const auto map = &FirebaseAuthProvider::mapError;
  const QList<AppleScope> scopes{AppleScope::fullName, AppleScope::email};

  // Success: tokens decoded, the raw nonce's hash went to Apple.
  auto ok = await(requestAppleAuthorization(
      scopes, &window,
      factory(AppleIDCredential{QByteArray("id-token"), QByteArray("code-1"), "Ann", std::nullopt}),
      map));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->idToken, "id-token");
  EXPECT_EQ(ok->authorizationCode, "code-1");
  EXPECT_EQ(ok->givenName, "Ann");
  EXPECT_EQ(sha256Hex(ok->rawNonce), log->hashedNonce);
  EXPECT_EQ(log->scopes, scopes);

  // The last two rows are successes for the controller but not for the request: one credential has
  // no ID token, the other has bytes that are not valid UTF-8. Both end as invalid credentials, so
  // no empty or garbled token is passed on.
  const struct {
    AppleCompletion answer;
    AuthError error;
  } failures[] = {
      {ForeignError{kAppleAuthorizationErrorDomain, AppleAuthorizationCode::canceled, ""},
       AuthError::of(K::cancelled)},
      {ForeignError{kAppleAuthorizationErrorDomain, AppleAuthorizationCode::failed, ""},
       AuthError::unknown(kAppleAuthorizationErrorDomain)},
      {AppleIDCredential{std::nullopt, QByteArray("c"), {}, {}},
       AuthError::of(K::invalidCredentials)},
      {AppleIDCredential{QByteArray("\xff\xfe"), {}, {}, {}}, AuthError::of(K::invalidCredentials)},
  };
  for (const auto& f : failures)
    EXPECT_EQ(await(requestAppleAuthorization(scopes, &window, factory(f.answer), map)).error(),
              f.error);

  // No window: nothing is presented.
  const int performs = log->performs;
  EXPECT_EQ(await(requestAppleAuthorization(scopes, nullptr, factory(std::nullopt), map)).error(),
            AuthError::unknown("PRESENTATION_ANCHOR"));
  // An object that is no window is treated like a missing one, so a caller may pass any QObject
  // without a cast of its own.
  QObject notAWindow;
  EXPECT_EQ(
      await(requestAppleAuthorization(scopes, &notAWindow, factory(std::nullopt), map)).error(),
      AuthError::unknown("PRESENTATION_ANCHOR"));
  // The log adds up over all runs, so only an unchanged count shows that neither of the two calls
  // reached perform.
  EXPECT_EQ(log->performs, performs);

  // Cancelling the wait after the sheet appeared: cancelled, and a late completion changes nothing.
  CancellationSource source;
  // Fires inside the event loop that the await below runs. The controller has no scripted answer,
  // so this cancel is what ends the wait.
  QTimer::singleShot(20, [&source] { source.cancel(); });
  const auto cancelled =
      await(requestAppleAuthorization(scopes, &window, factory(std::nullopt), map, source.token()));
  EXPECT_EQ(cancelled.error(), AuthError::of(K::cancelled));
  // One for the whole test: the runs that finished by themselves did not cancel their controller.
  EXPECT_EQ(log->cancels, 1);
  // The task is already finished and its result taken. The completion must still be callable then,
  // without resuming the coroutine a second time.
  log->completion(AppleIDCredential{QByteArray("late"), {}, {}, {}});

  // This platform's controller: not supported, at once.
  EXPECT_EQ(await(requestAppleAuthorization(scopes, &window, {}, map)).error(),
            AuthError::unknown(kAppleAuthorizationErrorDomain));
}

TEST(FirebaseBootstrap, ConfiguresOnceFromTheOptionsFile) {
  FirebaseApp::resetForTesting();
  QTemporaryDir bundle;
  // The file is closed when the lambda returns, so its text is on disk before configure reads it.
  // ASSERT needs a function that returns void and leaves only that function.
  const auto write = [&](const QString& name, const QByteArray& text) {
    QFile f(bundle.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  EXPECT_FALSE(FirebaseBootstrap::configure("Identity", bundle.path()));
  write("Broken.json", "{not json");
  EXPECT_FALSE(FirebaseBootstrap::configure("Broken", bundle.path()));
  write("Remote.json", R"({"API_KEY":"k","PROJECT_ID":"p","AUTH_EMULATOR_HOST":"10.0.0.5:9099"})");
  EXPECT_FALSE(FirebaseBootstrap::configure("Remote", bundle.path()));
  // None of the three failed attempts may leave options behind, or the next call would count as
  // already configured.
  EXPECT_FALSE(FirebaseApp::defaultOptions());
  write("Identity.json", R"({"API_KEY":"k","PROJECT_ID":"p","CLIENT_ID":"c"})");
  // The name works with its extension here and without it below; both mean the same file.
  ASSERT_TRUE(FirebaseBootstrap::configure("Identity.json", bundle.path()));
  EXPECT_EQ(FirebaseApp::defaultOptions()->googleClientId, "c");
  // With the file gone, the next call can only succeed because the options are already in place
  // and are not read again.
  QFile::remove(bundle.filePath("Identity.json"));
  EXPECT_TRUE(FirebaseBootstrap::configure("Identity", bundle.path()));
  const auto loopback = FirebaseBootstrap::readOptions(
      R"({"API_KEY":"k","PROJECT_ID":"p","AUTH_EMULATOR_HOST":"127.0.0.1:9099"})");
  ASSERT_TRUE(loopback);
  EXPECT_EQ(loopback->emulatorHost, "127.0.0.1:9099");
  FirebaseApp::resetForTesting();
}

TEST(CrashReporter, RecordsOnlyWhileConfigured) {
  QList<NonFatalRecord> records;
  CrashReporter::setSink([&records](const NonFatalRecord& r) { records << r; });
  FirebaseApp::resetForTesting();
  CrashReporter::record("dropped", {});
  EXPECT_TRUE(records.isEmpty());
  FirebaseApp::configure(IdentityOptions{"k", "p", {}, {}, {}});
  CrashReporter::record("account_deletion_apple_revoke_failed", {{"step", "revoke"}});
  // The description key belongs to the reporter: the caller's "replaced" is overwritten with the
  // record's name, "bare".
  CrashReporter::record("bare", {{CrashReporter::kDescriptionKey, "replaced"}});
  // Two and not three: the record made before the configuration was dropped, not kept for later
  // delivery.
  ASSERT_EQ(records.size(), 2);
  // The name is put behind the app's prefix to form the first field, and is repeated without it as
  // the description, next to the caller's own entries.
  EXPECT_EQ(
      records[0],
      (NonFatalRecord{"io.quortech.translate.account_deletion_apple_revoke_failed",
                      0,
                      {{"step", "revoke"},
                       {CrashReporter::kDescriptionKey, "account_deletion_apple_revoke_failed"}}}));
  EXPECT_EQ(records[1].userInfo,
            (std::map<QString, QString>{{CrashReporter::kDescriptionKey, "bare"}}));
  FirebaseApp::resetForTesting();
  // The sink refers to the local list, so it has to be gone before this test returns and a later
  // record calls it.
  CrashReporter::setSink({});
}

TEST(CrashReporter, TheDataFolderSinkMakesItsFolderAndFilePrivateFromTheStart) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  // Has to come after the variable is set, as Qt works the location out from the environment.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // Stops before the sink is called if the location lies outside the temporary folder, so nothing
  // is written to the user's real data.
  ASSERT_TRUE(folder.startsWith(home.path()));
  // Qt reports the owner's rights a second time as those of the current user, so both sets are
  // listed. The comparison is exact: a single right for group or others makes it fail.
  constexpr auto kFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                           QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
  constexpr auto kFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
  // With no mask, whatever the sink leaves to the default modes is open to everyone.
  const mode_t oldMask = ::umask(0);
  // Only this call runs under the open mask. The mask holds for the whole process, so it is put
  // back before anything else creates a file.
  CrashReporter::dataFolderSink()(NonFatalRecord{"io.quortech.translate.test", 0, {}});
  ::umask(oldMask);
  // A null array means the variable was not set, an empty one that it was set to nothing; only the
  // first case is undone by unsetting it.
  if (oldData.isNull()) {
    qunsetenv("XDG_DATA_HOME");
  } else {
    qputenv("XDG_DATA_HOME", oldData);
  }
  // Climbs from the data folder up to, but not including, the temporary home, since the sink may
  // have had to create several levels. For home/a/b it checks b and then a. The prefix check above
  // makes sure the climb meets home.
  for (QString level = folder; level != home.path(); level = QFileInfo(level).absolutePath()) {
    SCOPED_TRACE(level.toStdString());
    EXPECT_EQ(QFileInfo(level).permissions(), kFolder);
  }
  QFile file(folder + "/nonfatal.jsonl");
  EXPECT_EQ(file.permissions(), kFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("io.quortech.translate.test"));
}

// What the emulator cannot do: throttle, and revoke Apple tokens.
TEST(IdentityStandIn, ThrottlingAndAppleRevocation) {
  test::BackendTestServer server;
  const QByteArray base = "/identitytoolkit.googleapis.com/v1/";
  const auto serviceError = [](const char* message) {
    return test::ScriptedAnswer::json(
        400, QByteArray(R"({"error":{"code":400,"message":")") + message + R"("}})");
  };
  // Answers for one method and path are used in the order they are queued: the first sign-in gets
  // this 400, the second gets the tokens. The text after the colon is an explanation that must not
  // disturb the mapping.
  server.enqueue("POST", base + "accounts:signInWithPassword",
                 serviceError("TOO_MANY_ATTEMPTS_TRY_LATER : Access has been blocked"));
  server.enqueue("POST", base + "accounts:signInWithPassword",
                 test::ScriptedAnswer::json(
                     200, R"({"idToken":"t1","refreshToken":"r1","expiresIn":"3600"})"));
  // The sign-in answer holds only tokens; the user comes from this lookup. It names apple.com as
  // the provider although a password was used, which makes the account the Apple-linked one needed
  // below.
  server.enqueue(
      "POST", base + "accounts:lookup",
      test::ScriptedAnswer::json(
          200,
          R"({"users":[{"localId":"u9","email":"a@b.c","emailVerified":true,"providerUserInfo":[{"providerId":"apple.com"}]}]})"));
  server.enqueue("POST", "/identitytoolkit.googleapis.com/v2/accounts:revokeToken",
                 test::ScriptedAnswer::json(200, "{}"));
  FirebaseApp::resetForTesting();
  FirebaseApp::configure(
      IdentityOptions{"k", "p", {}, {}, QStringLiteral("127.0.0.1:%1").arg(server.serverPort())});
  FirebaseAuthProvider::Services services;
  services.secureStore = std::make_shared<InMemorySecureStore>();
  FirebaseAuthProvider auth([] { return nullptr; }, services);
  EXPECT_EQ(await(auth.signIn("a@b.c", "secret1")).error(), AuthError::of(K::tooManyRequests));
  const auto user = await(auth.signIn("a@b.c", "secret1"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->providers, QList<SignInMethod>{SignInMethod::apple});
  EXPECT_TRUE(await(auth.revokeAppleToken("code-7")));
  const auto revoke = server.requestsTo("/identitytoolkit.googleapis.com/v2/accounts:revokeToken");
  ASSERT_EQ(revoke.size(), 1);
  EXPECT_EQ(revoke[0].json()["token"], "code-7");
  EXPECT_EQ(revoke[0].json()["providerId"], "apple.com");
  // An Apple-linked account on a platform without Apple's service cannot get a code: without a
  // window nothing is presented, with one the controller answers "not handled".
  EXPECT_EQ(await(auth.appleRevocationCode()).error(), AuthError::unknown("PRESENTATION_ANCHOR"));
  QWindow window;
  // Shares the store and through it the session that auth saved; no further sign-in answer is
  // queued for it.
  FirebaseAuthProvider withWindow([&window] { return &window; }, services);
  EXPECT_EQ(await(withWindow.appleRevocationCode()).error(),
            AuthError::unknown(kAppleAuthorizationErrorDomain));
  // The password never reaches the log or the store; the session reaches only the store.
  const auto stored = services.secureStore->string(IdentityClient::kSessionKey);
  // Without a stored session, the check for the password would have nothing to look at.
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->contains("secret1"));
  FirebaseApp::resetForTesting();
}

// No secret service: the session lives in memory for the run, and a sign-out still ends it.
// QCoro's return_value moves from any non-const lvalue handed to co_return: the session's own
// token and user must come back as copies and stay in the session.
TEST(IdentityStandIn, AnsweringFromTheSessionKeepsItsTokenAndUser) {
  test::BackendTestServer server;
  const QByteArray base = "/identitytoolkit.googleapis.com/v1/";
  // Holds no display name, which is what makes the client send the update with the name from
  // Apple.
  const QByteArray lookup = R"({"users":[{"localId":"u9","email":"a@b.c","emailVerified":true}]})";
  server.enqueue("POST", base + "accounts:signInWithIdp",
                 test::ScriptedAnswer::json(
                     200, R"({"idToken":"t1","refreshToken":"r1","expiresIn":"3600"})"));
  server.enqueue("POST", base + "accounts:lookup", test::ScriptedAnswer::json(200, lookup));
  // The answer is empty, so "Ann" in the returned user comes from the client's own request and not
  // from the service.
  server.enqueue("POST", base + "accounts:update", test::ScriptedAnswer::json(200, "{}"));
  IdentityClient client(
      IdentityOptions{"k", "p", {}, {}, QStringLiteral("127.0.0.1:%1").arg(server.serverPort())},
      std::make_shared<InMemorySecureStore>());
  // A first Apple sign-in brings the name the account lacks; it is set, then the user answered.
  const auto user = await(client.signInWithIdp("apple.com", "apple-token", std::nullopt,
                                               QStringLiteral("nonce"), QStringLiteral("Ann")));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->uid, "u9");
  EXPECT_EQ(user->displayName, "Ann");
  // Read after the coroutine has handed out its user. Had the session's object been moved from,
  // its uid and name would be empty here.
  ASSERT_TRUE(client.currentUser());
  EXPECT_EQ(client.currentUser()->uid, "u9");
  EXPECT_EQ(client.currentUser()->displayName, "Ann");
  ASSERT_EQ(server.requestsTo(base + "accounts:update").size(), 1);
  EXPECT_EQ(server.requestsTo(base + "accounts:update")[0].json()["idToken"], "t1");
  // The cached token answers every call, with no refresh.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(await(client.idToken(false)).value_or("none"), "t1");
  // The repeated calls matter: a token moved out by the first would be missing for the second,
  // which would then have to refresh or answer with something other than t1.
  EXPECT_TRUE(server.requestsTo("/securetoken.googleapis.com/v1/token").isEmpty());
}

TEST(IdentityStandIn, SessionStaysInMemoryWithoutASecretService) {
  // Finds nothing on reading and refuses every write, removal included, as removal is a write of
  // an empty optional.
  struct NoSecretService : SecureStore {
    std::optional<QString> string(QStringView) const override { return std::nullopt; }
    std::expected<void, SecureStoreError> set(const std::optional<QString>&, QStringView) override {
      ++writes;
      return std::unexpected(SecureStoreError{"org.freedesktop.Secret", 1, "no secret service"});
    }
    int writes = 0;
  };
  test::BackendTestServer server;
  const QByteArray base = "/identitytoolkit.googleapis.com/v1/";
  server.enqueue("POST", base + "accounts:signInWithPassword",
                 test::ScriptedAnswer::json(
                     200, R"({"idToken":"t1","refreshToken":"r1","expiresIn":"3600"})"));
  server.enqueue("POST", base + "accounts:lookup",
                 test::ScriptedAnswer::json(
                     200, R"({"users":[{"localId":"u9","email":"a@b.c","emailVerified":true}]})"));
  FirebaseApp::resetForTesting();
  FirebaseApp::configure(
      IdentityOptions{"k", "p", {}, {}, QStringLiteral("127.0.0.1:%1").arg(server.serverPort())});
  auto store = std::make_shared<NoSecretService>();
  FirebaseAuthProvider::Services services;
  services.secureStore = store;
  FirebaseAuthProvider auth([] { return nullptr; }, services);
  // The store refuses the session, but that must not turn a successful sign-in into a failure.
  ASSERT_TRUE(await(auth.signIn("a@b.c", "secret1")));
  EXPECT_EQ(auth.currentUser()->uid, "u9");
  EXPECT_EQ(await(auth.idToken(false)).value(), "t1");
  // Shows that the client did try to save. How often it tries is left open.
  EXPECT_GE(store->writes, 1);
  // Signing out succeeds although the store can't confirm a removal; what counts is that the
  // session in memory is gone.
  ASSERT_TRUE(auth.signOut());
  EXPECT_EQ(auth.currentUser(), std::nullopt);
  FirebaseApp::resetForTesting();
}

// A service that accepts the connection and never answers: each request of the identity client
// and the Google code exchange ends at its transfer time-out as the failure it is.
TEST(SilentServices, EveryIdentityRequestEndsAtItsTransferTimeOut) {
  using namespace std::chrono_literals;
  testing::SilentServer silent;
  ASSERT_TRUE(silent.isListening());
  const IdentityOptions options{"k", "p", {}, {}, silent.hostPort()};
  // A stored session whose ID token is old: asking for a token refreshes it.
  const QString staleSession = QStringLiteral(
      R"({"version":1,"user":{"uid":"u1","emailVerified":true,"providerIds":["password"]},)"
      R"("idToken":"t0","refreshToken":"r0","expiresAt":"2000-01-01T00:00:00.000Z"})");

  using Start = std::function<void(std::function<void(ForeignError)> done, QObject * context)>;
  // Each start launches one request without waiting, parents what it creates to the context and
  // reports through done. An unexpected success is passed on as a default error, so it ends as a
  // mismatch and not as a wait.
  struct Case {
    const char* name;
    Start start;
    int code;
    QString description;
  };
  const Case cases[] = {
      {"password sign-in",
       [&](auto done, QObject* context) {
         auto* client = new IdentityClient(options, std::make_shared<InMemorySecureStore>(),
                                           nullptr, {}, context);
         // Far below the five seconds the loop allows, so the client's own limit is what ends the
         // request.
         client->setTransferTimeout(300ms);
         QCoro::connect(client->signInWithPassword("a@b.c", "secret1"), context,
                        [done](const IdentityResult<IdentityUser>& r) {
                          done(r ? ForeignError{} : r.error());
                        });
       },
       IdentityErrorCode::networkError, identityCodeName(IdentityErrorCode::networkError)},
      {"token refresh",
       [&](auto done, QObject* context) {
         auto store = std::make_shared<InMemorySecureStore>();
         // The session must be in the store before a client looks for one. Its expiry lies in
         // 2000, so even idToken(false) can't answer with t0.
         EXPECT_TRUE(store->set(staleSession, IdentityClient::kSessionKey));
         auto* client = new IdentityClient(options, store, nullptr, {}, context);
         client->setTransferTimeout(300ms);
         EXPECT_TRUE(client->currentUser());
         QCoro::connect(client->idToken(false), context, [done](const IdentityResult<QString>& r) {
           done(r ? ForeignError{} : r.error());
         });
       },
       IdentityErrorCode::networkError, identityCodeName(IdentityErrorCode::networkError)},
      {"Google code exchange",
       [&](auto done, QObject* context) {
         auto* flow = new GoogleSignIn(nullptr, context);
         auto* browser = new QNetworkAccessManager(context);
         GoogleSignInConfiguration c;
         c.clientID = QStringLiteral("test-client");
         c.authorizationEndpoint = QUrl(QStringLiteral("http://127.0.0.1:9/auth"));
         // Only the exchange goes to the silent server, so the flow gets through its browser part
         // and stalls exactly where the time-out is to be tested.
         c.tokenEndpoint = silent.url(QStringLiteral("/token"));
         c.exchangeTimeout = 300ms;
         flow->setConfiguration(c);
         // The browser's part: the provider sends it straight back to our listener with a code.
         flow->setBrowser([browser](const QUrl& page) {
           // The redirect address is percent-encoded inside the query and has to be decoded before
           // it can serve as a URL. The state goes back unchanged, since in OAuth it ties an
           // answer to the request that asked for it.
           const QUrlQuery query(page);
           QUrl back(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
           QUrlQuery answer;
           answer.addQueryItem(QStringLiteral("code"), QStringLiteral("code-1"));
           answer.addQueryItem(QStringLiteral("state"),
                               query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
           back.setQuery(answer);
           QNetworkReply* reply = browser->get(QNetworkRequest(back));
           QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
           return true;
         });
         flow->signIn([done](GoogleSignInAnswer a) { done(a ? ForeignError{} : a.error()); });
       },
       GoogleSignInCode::unknown, QStringLiteral("token endpoint timed out")},
  };
  for (const Case& c : cases) {
    // One for each case: when it goes out of scope, it takes the clients, the flow and the browser
    // of that case with it.
    QObject context;
    std::optional<ForeignError> failure;
    c.start([&failure](ForeignError e) { failure = std::move(e); }, &context);
    // A request without a working limit fails here under its case name instead of blocking the
    // run. The ASSERT also guards the dereferences below.
    ASSERT_TRUE(testing::pumpUntil([&] { return failure.has_value(); }, 5s)) << c.name;
    EXPECT_EQ(failure->code, c.code) << c.name;
    EXPECT_EQ(failure->description, c.description) << c.name;
  }
  // The identity service's network failure is what the adapter shows as one.
  EXPECT_EQ(FirebaseAuthProvider::mapError(identityError(IdentityErrorCode::networkError)),
            AuthError::of(K::network));
  // At least one connection for each case, which shows that the failures came from silence after
  // connecting and not from a refused connection.
  EXPECT_GE(silent.accepted(), 3);
}

}  // namespace
}  // namespace quor
