/*
 * Runs a table of addresses through `ServerLinks::open` with a recording opener in place of the
 * real one, so both the returned answer and whether the opener was reached are checked.
 */
#include "QuorFeatures/app/server_links.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace quor {
namespace {

TEST(ServerLinks, OpensOnlyHttpsLinksWithAHost) {
  QStringList opened;
  ServerLinks::setOpener([&](const QUrl& url) {
    opened.append(url.toString());
    return true;
  });
  ServerLinks links;
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://quortech.io/download", true}, {"http://quortech.io/download", false},
      {"file:///etc/passwd", false},          {"smb://host/share", false},
      {"quortranslate://update", false},      {"https:///nohost", false},
      {"/home/user/app.desktop", false},      {"", false},
  };
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_EQ(links.open(QString::fromLatin1(c.url)), c.opens) << c.url;
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.url;
  }
  // The opener is static and outlives this test, while the lambda above refers to its locals.
  ServerLinks::setOpener([](const QUrl&) { return false; });
}

}  // namespace
}  // namespace quor
