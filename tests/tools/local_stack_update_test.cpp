// The local stack's update feed, as the application's update framework reads it with the public
// half of the local build's test key: the offered version is found, downloaded and verified;
// without an offer nothing is newer; another key's feed is refused.

#include "QuorUpdate/feed_update_framework.h"
#include "tests/support/event_loop.h"
#include "tools/quor-local-stack/backend_stand_in.h"
#include "tools/quor-local-stack/ticket_book.h"

#include <QTemporaryDir>

#include <sodium.h>

#include <gtest/gtest.h>

namespace quor {
namespace {

// A test key: its seed and its public half.
const QByteArray kSeed(32, '\x07');
QByteArray publicKeyOf(const QByteArray& seed) {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(publicKey, secretKey,
                           reinterpret_cast<const unsigned char*>(seed.constData()));
  return {reinterpret_cast<const char*>(publicKey), crypto_sign_PUBLICKEYBYTES};
}

// The notice a check the user started ends with: title key, body key, argument.
QString checkAgainst(stack::BackendStandIn& backend, const QByteArray& publicKey) {
  QTemporaryDir staging;
  QString notice;
  FeedUpdateFramework::Options options;
  options.feedURL = QUrl(backend.baseURL().toString() + QStringLiteral("/update/feed.json"));
  options.publicKey = publicKey;
  options.currentVersion = QStringLiteral("1.0.0");
  options.stagingFolder = staging.path();
  options.notify = [&](const QString& title, const QString& body, const QString& argument) {
    notice = title + u' ' + body + u' ' + argument;
  };
  FeedUpdateFramework framework(std::move(options));
  framework.checkForUpdatesByUser();
  testing::pumpUntil([&] { return !notice.isEmpty(); });
  return notice;
}

TEST(LocalStackUpdateFeed, OffersTheVersionSignedWithTheTestKey) {
  ASSERT_GE(sodium_init(), 0);
  stack::BackendStandIn backend(std::make_shared<stack::TicketBook>());
  ASSERT_TRUE(backend.setUpdateFeed(QStringLiteral("9.9.0"), kSeed));
  EXPECT_EQ(checkAgainst(backend, publicKeyOf(kSeed)),
            QStringLiteral("update.ready.title update.ready.body 9.9.0"));
  EXPECT_EQ(checkAgainst(backend, publicKeyOf(QByteArray(32, '\x08'))),
            QStringLiteral("update.failed.title update.failed.body "));

  ASSERT_TRUE(backend.setUpdateFeed(QStringLiteral("0.0.0"), kSeed));
  EXPECT_EQ(checkAgainst(backend, publicKeyOf(kSeed)),
            QStringLiteral("update.none.title update.none.body 1.0.0"));
  EXPECT_FALSE(backend.setUpdateFeed(QStringLiteral("9.9.0"), QByteArray(31, '\x07')));
  EXPECT_FALSE(backend.setUpdateFeed(QStringLiteral("not a version"), kSeed));
}

}  // namespace
}  // namespace quor
