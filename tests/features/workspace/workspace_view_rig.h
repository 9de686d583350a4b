#pragma once

// An idle live session model over real settings stores and a channel that never connects, for
// the workspace's view tests: they fill its transcript and set its state through `apply`, as the
// engine would.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "core/secure/secure_store.h"
#include "tests/support/offline_live_session.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace quor::testing {

class WorkspaceViewRig {
 public:
  WorkspaceViewRig() {
    settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"),
                                               QStringLiteral("macos"));
    session = testing::makeOfflineLiveSession(settings, clock, &localizer);
    session->apply(SessionUpdate::transcriptReset());
  }

  // An empty transcript in the idle state, ready for new segments.
  void clear() {
    session->apply(SessionUpdate::live(std::nullopt));
    session->apply(SessionUpdate::state(SessionState{SessionState::Idle{}}));
    QCoro::waitFor(session->newSession());
    session->apply(SessionUpdate::transcriptReset());
  }

  // Commits `count` segments; every third has no translation, speakers cycle through three.
  void commit(int count, const QString& originalLanguage = QStringLiteral("en")) {
    QList<TranscriptSegment> segments;
    for (int i = 0; i < count; ++i) {
      const int n = next++;
      TranscriptSegment s;
      s.id = QUuid::createUuid();
      s.speaker = QString::number(n % 3);
      s.original = {QStringLiteral("Line %1 of what was said in the meeting today").arg(n),
                    LanguageCode::fromRaw(originalLanguage)};
      if (n % 3 != 2) {
        s.translation =
            CaptionText{QStringLiteral("Dòng %1 của điều đã nói").arg(n), LanguageCode("vi")};
      }
      s.startMs = n * 1000;
      s.endMs = n * 1000 + 900;
      segments.append(s);
    }
    session->apply(SessionUpdate::committed(segments));
  }

  ManualClock clock;
  InMemoryDefaults defaults;
  Localizer localizer;
  std::shared_ptr<SettingsStore> settings;
  std::unique_ptr<LiveSessionModel> session;
  int next = 0;
};

}  // namespace quor::testing
