/*
 * Pins the notice for missing microphone or system audio access, from permission state to button
 * press. Notice::rows turns the states into a list of rows, empty when nothing needs doing, and
 * the card's functions turn those rows into a banner text, a button and the callback it runs. The
 * notice object adds a dismissed flag, which shownRows weighs against the audio switch's own wish
 * for the card.
 */
#include "QuorFeatures/workspace/models/desktop_permission_notice.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quor {
namespace {

using Notice = DesktopPermissionNotice;
using Kind = Notice::Kind;
using Action = Notice::Action;
using Mic = MicrophonePermission;
using Sys = SystemAudioPermission;

// The microphone row comes before the system audio row. An undecided microphone is requested if
// the app can ask and sent to settings if it can't; a denied one goes to settings even when
// canRequest is true. For system audio only a denial makes a row, since "unknown" is no reason to
// bother the user.
TEST(DesktopPermissionNotice, RowsForEveryPermissionState) {
  const Notice::Row micRequest{Kind::microphone, Action::request};
  const Notice::Row micSettings{Kind::microphone, Action::openSettings};
  const Notice::Row sysSettings{Kind::systemAudio, Action::openSettings};
  struct Case {
    Mic mic;
    bool canRequest;
    Sys sys;
    std::vector<Notice::Row> rows;
    const char* banner;
  };
  const Case cases[] = {
      {Mic::authorized, true, Sys::granted, {}, "desktop.permissions.message"},
      {Mic::authorized, false, Sys::unknown, {}, "desktop.permissions.message"},
      {Mic::authorized, true, Sys::denied, {sysSettings}, "desktop.permissions.banner.systemAudio"},
      {Mic::denied, true, Sys::granted, {micSettings}, "desktop.permissions.banner.microphone"},
      {Mic::denied,
       false,
       Sys::denied,
       {micSettings, sysSettings},
       "desktop.permissions.banner.both"},
      {Mic::notDetermined,
       true,
       Sys::unknown,
       {micRequest},
       "desktop.permissions.banner.microphone"},
      {Mic::notDetermined,
       true,
       Sys::denied,
       {micRequest, sysSettings},
       "desktop.permissions.banner.both"},
      {Mic::notDetermined,
       false,
       Sys::granted,
       {micSettings},
       "desktop.permissions.banner.microphone"},
  };
  for (const auto& c : cases) {
    const auto rows = Notice::rows(c.mic, c.sys, c.canRequest);
    EXPECT_EQ(rows, c.rows);
    // The banner depends on the rows alone: two give "both", one names its source, and none falls
    // back to the general message.
    EXPECT_EQ(PermissionNoticeCard::bannerMessageKey(rows), c.banner);
  }
}

// Kind and action decide together. Only a microphone row can ask in place; a system audio row
// marked as a request still gets the settings title and gear, and opens its pane.
TEST(DesktopPermissionNotice, RowButtonsSayAndDoWhatTheirRowNeeds) {
  struct Case {
    Notice::Row row;
    const char* title;
    const char* symbol;
    const char* rowID;
    const char* performed;
  };
  const Case cases[] = {
      {{Kind::microphone, Action::request},
       "desktop.permissions.requestMicrophone",
       "mic.fill",
       "desktop.permission.microphone",
       "request"},
      {{Kind::microphone, Action::openSettings},
       "desktop.audio.openSettings",
       "gearshape",
       "desktop.permission.microphone",
       "pane microphone"},
      {{Kind::systemAudio, Action::request},
       "desktop.audio.openSettings",
       "gearshape",
       "desktop.permission.systemAudio",
       "pane systemAudio"},
  };
  for (const auto& c : cases) {
    const auto action = PermissionNoticeCard::action(c.row);
    EXPECT_EQ(action.title, c.title);
    EXPECT_EQ(action.symbol, c.symbol);
    EXPECT_EQ(action.rowIdentifier, c.rowID);
    EXPECT_EQ(action.actionIdentifier, QString::fromLatin1(c.rowID) + ".action");
    // Stays empty if no callback runs, so a button that does nothing fails the check below.
    std::string performed;
    PermissionNoticeCard::perform(c.row, {.onRequestMicrophone = [&] { performed = "request"; },
                                          .onOpenSettings =
                                              [&](AudioSourceKind kind) {
                                                performed = kind == AudioSourceKind::microphone
                                                                ? "pane microphone"
                                                                : "pane systemAudio";
                                              },
                                          .onDismiss = [] {}});
    EXPECT_EQ(performed, c.performed);
    // A request under way makes only the button that asks busy; the settings buttons stay usable.
    EXPECT_EQ(PermissionNoticeCard::isBusy(c.row, true),
              c.row.kind == Kind::microphone && c.row.action == Action::request);
    EXPECT_FALSE(PermissionNoticeCard::isBusy(c.row, false));
  }
}

TEST(DesktopPermissionNotice, CloseDismissesOnceAndWithdrawsTheSwitchsRequest) {
  Notice notice;
  QSignalSpy changed(&notice, &Notice::isDismissedChanged);
  bool wantsCard = true;
  const auto close = PermissionNoticeCard::dismissAction(&notice, [&] { wantsCard = false; });
  // Captures by reference and works the rows out again on each call, so it follows both the
  // dismissed flag and the switch.
  const auto shown = [&] {
    return Notice::shownRows(notice.isDismissed(), wantsCard, Mic::denied, Sys::unknown, true);
  };
  EXPECT_EQ(shown().size(), 1u);
  close();
  close();
  EXPECT_TRUE(notice.isDismissed());
  // The second close finds the notice already dismissed and announces nothing.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(shown().empty());
  wantsCard = true;  // the switch met a denied permission again
  // The notice is still dismissed at this point; a new wish from the switch brings the card back
  // all the same.
  EXPECT_EQ(shown().size(), 1u);
}

}  // namespace
}  // namespace quor
