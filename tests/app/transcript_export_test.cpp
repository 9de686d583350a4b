// The application's command line, and the transcript it writes out when a session ends.

#include "QuorTranslate/transcript_export.h"
#include "QuorTranslate/command_line.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quor {
namespace {

// Checks how the command line is parsed and when the transcript file is written. The parser is run
// over a table of arguments. The export tests change a plain Session, notify the exporter, which
// reads state and text back through callbacks, and then compare the file on disk. What the file
// holds thus depends on the order of state changes, commits and the quit.
TEST(AppCommandLine, ReadsTheExportPathAndTheURLsAndRefusesWhatItDoesNotKnow) {
  struct Case {
    const char* name;
    QStringList arguments;
    std::optional<AppCommandLine> expected;  // none: an error
  };
  const QUrl link(QStringLiteral("io.quortech.translate:/callback?code=1"));
  const Case cases[] = {
      {"nothing", {}, AppCommandLine{}},
      {"an export path",
       {QStringLiteral("--export-transcript"), QStringLiteral("/tmp/t.txt")},
       AppCommandLine{QStringLiteral("/tmp/t.txt"), {}}},
      {"an export path after =",
       {QStringLiteral("--export-transcript=out.txt")},
       AppCommandLine{QStringLiteral("out.txt"), {}}},
      {"no path", {QStringLiteral("--export-transcript")}, std::nullopt},
      {"an empty path", {QStringLiteral("--export-transcript=")}, std::nullopt},
      {"an unknown option", {QStringLiteral("--verbose")}, std::nullopt},
      {"a URL", {link.toString()}, AppCommandLine{std::nullopt, {link}}},
      {"file names are no URLs",
       {QStringLiteral("notes.txt"), QStringLiteral("/home/a/b"), QStringLiteral("file:///x")},
       AppCommandLine{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The program's name goes first, as in a real argument list, so the row's own arguments start
    // at index 1.
    const auto parsed =
        parseAppCommandLine(QStringList{QStringLiteral("quortranslate")} + c.arguments);
    // Stops the test on a mismatch, which keeps the dereference of `expected` below valid: past
    // this point both sides hold a value or neither does.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value())
        << (parsed ? std::string() : parsed.error().toStdString());
    if (parsed) {
      EXPECT_EQ(*parsed, *c.expected);
    }
  }
}

// A session the test moves through its states, with the transcript it has committed.
struct Session {
  SessionState state{SessionState::Idle{}};
  QString text;
};

// Each test gets a new fixture, hence an empty folder and an idle session. The exporter is
// declared last because its initializer calls path(), which needs the folder, and its callbacks
// read `session`.
class TranscriptExportTest : public ::testing::Test {
 protected:
  QString path() const { return QDir(folder.path()).filePath(QStringLiteral("transcript.txt")); }

  QString written() const {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("<none>");
  }

  // The state is stored before the exporter is told, since the notification carries no value and
  // the exporter fetches it through its callback. commit() keeps the same order for the text.
  void move(SessionState state) {
    session.state = std::move(state);
    exporter->sessionStateChanged();
  }

  void commit(const QString& text) {
    session.text = text;
    exporter->transcriptChanged();
  }

  QTemporaryDir folder;
  Session session;
  std::unique_ptr<TranscriptExport> exporter = std::make_unique<TranscriptExport>(
      [this] { return session.state; }, [this] { return session.text; }, path());
};

TEST_F(TranscriptExportTest, WritesWhenASessionEndsAndAgainForTheServiceLastWords) {
  move(SessionState{SessionState::Preparing{}});
  move(SessionState{SessionState::Live{}});
  commit(QStringLiteral("one\n"));
  EXPECT_EQ(written(), "<none>") << "nothing is written while the session runs";

  move(SessionState{SessionState::Stopping{}});
  EXPECT_EQ(written(), "<none>");
  // The step from Stopping to Ended triggers the write; the text has not changed since the commit
  // above.
  move(SessionState{SessionState::Ended{}});
  EXPECT_EQ(written(), "one\n");

  commit(QStringLiteral("one\n\ntwo\n"));
  EXPECT_EQ(written(), "one\n\ntwo\n") << "text committed after the end is written too";

  // The next session clears the transcript before it starts: the last file stays until it ends.
  commit(QString());
  // The text was emptied while the state was still Ended, so a commit after the end is written
  // when it brings text but must not wipe the file when it clears it.
  move(SessionState{SessionState::Preparing{}});
  EXPECT_EQ(written(), "one\n\ntwo\n");
  // A failure ends a session too. This one committed nothing, so its empty transcript replaces
  // "one\n\ntwo\n".
  move(SessionState{SessionState::Failed{}});
  EXPECT_EQ(written(), "");
}

// The quit writes the last words of the session it stopped, but a transcript cleared after the
// export (a sign-out, a new session) does not replace the ended session's file.
TEST_F(TranscriptExportTest, TheQuitKeepsTheEndedSessionsFileOverAClearedTranscript) {
  // The session is still Idle and no notification has been sent, so this call alone creates the
  // file.
  EXPECT_TRUE(exporter->writeOnQuit());
  EXPECT_EQ(written(), "") << "a run without a session still leaves its (empty) file";

  move(SessionState{SessionState::Live{}});
  commit(QStringLiteral("one\n"));
  move(SessionState{SessionState::Ended{}});
  commit(QString());
  move(SessionState{SessionState::Idle{}});
  // Succeeds although the text is now empty: the file keeps the "one\n" written at Ended.
  EXPECT_TRUE(exporter->writeOnQuit());
  EXPECT_EQ(written(), "one\n");

  move(SessionState{SessionState::Live{}});
  commit(QStringLiteral("two\n"));
  move(SessionState{SessionState::Stopping{}});
  // Called while still Stopping, without waiting for Ended: the new session's "two\n" must replace
  // the "one\n" left by the previous one.
  EXPECT_TRUE(exporter->writeOnQuit());
  EXPECT_EQ(written(), "two\n") << "what the quit's stop committed is written";
}

TEST_F(TranscriptExportTest, AFileThatCannotBeWrittenIsReportedAsAFailure) {
  // The folder "missing" is not there, so the file cannot be opened for writing. The second
  // exporter writes beside it in the existing folder, which shows that the path causes the failure
  // and not the idle state they share.
  TranscriptExport nowhere([this] { return session.state; }, [] { return QStringLiteral("text"); },
                           QDir(folder.path()).filePath(QStringLiteral("missing/transcript.txt")));
  EXPECT_FALSE(nowhere.write());
  EXPECT_TRUE(exporter->write());
}

}  // namespace
}  // namespace quor
