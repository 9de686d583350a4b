// The application end to end, as a user drives it (tests/app/support/app_road.h): the local
// stack, quortranslate under Xvfb with openbox, a private keyring, and a private PipeWire where
// another process plays speech into the microphone. Sign in with the demo account, start from the
// menu-bar item's menu, show the subtitles, see captions drawn in the subtitle panel, stop, ask the
// assistant about a transcript line by keyboard and see its answer saved and drawn, start again
// and quit while it runs, and compare the exported transcript with the recording the speech
// service answers with.
//
// The programs' paths are compiled in (tests/app/CMakeLists.txt); screenshots and logs go to the
// folder QUOR_E2E_OUT names (default: a temporary folder, kept when the test fails).

#include "core/localization/localizer.h"
#include "tests/app/support/app_road.h"
#include "tests/app/support/road_test.h"
#include "tests/support/event_loop.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::AppRoad;
using testing::findWindow;
using testing::kWindowSystemWait;
using testing::pumpUntil;
using testing::settleFor;

// --- the recording and the transcript -------------------------------------------------------

// The text the recording commits, in order: the final tokens of the originals, and those of the
// translations, each with its whitespace taken out.
struct CommittedText {
  QString originals;
  QString translations;
};

QString withoutSpaces(QString text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return text.remove(space);
}

CommittedText recordingText(const QString& path) {
  QFile file(path);
  CommittedText text;
  if (!file.open(QIODevice::ReadOnly)) return text;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QJsonObject frame = QJsonDocument::fromJson(line).object();
    const QJsonArray tokens = frame.value(QStringLiteral("tokens")).toArray();
    for (const auto& value : tokens) {
      const QJsonObject token = value.toObject();
      const QString piece = token.value(QStringLiteral("text")).toString();
      if (!token.value(QStringLiteral("is_final")).toBool() || piece.startsWith(u'<')) continue;
      if (token.value(QStringLiteral("translation_status")).toString() == u"translation") {
        text.translations += piece;
      } else {
        text.originals += piece;
      }
    }
  }
  text.originals = withoutSpaces(text.originals);
  text.translations = withoutSpaces(text.translations);
  return text;
}

// The exported transcript's blocks: "[hh:mm:ss] Speaker N", the original, the translation.
CommittedText exportedText(const QString& exported, QStringList* problems) {
  CommittedText text;
  static const QRegularExpression header(
      QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] Speaker \\S+$"));
  for (const QString& block : exported.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
    const QStringList lines = block.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || !header.match(lines.first()).hasMatch() || lines.size() > 3) {
      *problems << QStringLiteral("not a transcript block: ") + block;
      continue;
    }
    if (lines.size() > 1) text.originals += lines.at(1);
    if (lines.size() > 2) text.translations += lines.at(2);
  }
  text.originals = withoutSpaces(text.originals);
  text.translations = withoutSpaces(text.translations);
  return text;
}

// Whether `part` is how `whole` begins, the recording repeated as the service repeats it.
bool isPrefixOfRepeated(const QString& part, const QString& whole) {
  if (whole.isEmpty()) return part.isEmpty();
  QString repeated = whole;
  while (repeated.size() < part.size()) repeated += whole;
  return repeated.startsWith(part);
}

// How many pixels of two same-sized pictures differ.
qsizetype changedPixels(const QImage& before, const QImage& after) {
  if (before.size() != after.size()) return after.width() * after.height();
  qsizetype changed = 0;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
    }
  }
  return changed;
}

// Pixels of the light captions on the panel's dark box.
qsizetype inkPixels(const QImage& image) {
  qsizetype ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) > 160) ++ink;
    }
  }
  return ink;
}

class EndToEnd : public testing::RoadTest {
 protected:
  void SetUp() override {
    // The application joins the accessibility bus, where the test finds where the keyboard is.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    RoadTest::SetUp();
  }
};

TEST_F(EndToEnd, SignInSessionsFromTheMenuCaptionsAndTheExportedTranscript) {
  const QString exported = road->file(QStringLiteral("transcript.txt"));
  const auto readExported = [&] {
    QFile f(exported);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  ASSERT_EQ(road->startStack(), QString());
  ASSERT_EQ(road->prepareSpeech(), QString());
  ASSERT_NO_FATAL_FAILURE(readEnglishAndVietnamese());
  ASSERT_EQ(road->startApp({QStringLiteral("--export-transcript"), exported}), QString());
  const testing::TrayMenu& menu = road->menu();
  testing::ScreenReader reader;
  ASSERT_EQ(reader.attach(road->app().processId()), QString());

  Localizer texts;
  const QString start = texts.text(QStringLiteral("menu.start"));
  const QString stop = texts.text(QStringLiteral("menu.stop"));
  const QString pause = texts.text(QStringLiteral("menu.pause"));
  const QString show = texts.text(QStringLiteral("menu.subtitles.show"));
  const QString quit = texts.text(QStringLiteral("menu.quit"));
  ASSERT_TRUE(pumpUntil([&] { return menu.entry(quit).has_value(); }, kWindowSystemWait))
      << menu.describe().toStdString();
  settleFor(1s);
  road->shoot(road->mainWindow(), QStringLiteral("01-signed-out.png"));

  ASSERT_EQ(road->signIn(), QString());
  ASSERT_TRUE(pumpUntil([&] { return menu.isEnabled(start); }, kWindowSystemWait))
      << menu.describe().toStdString();
  settleFor(1s);
  road->shoot(road->mainWindow(), QStringLiteral("02-signed-in.png"));

  // A session from the menu, and its subtitles.
  const auto live = [&] { return menu.isEnabled(pause); };
  ASSERT_TRUE(menu.clickUntil(start, live, 20s))
      << "the session did not go live; the menu: " << menu.describe().toStdString();
  QString panel;
  ASSERT_TRUE(menu.clickUntil(show, [&] {
    panel = findWindow(QStringLiteral("QuorTranslate subtitles"));
    return !panel.isEmpty();
  }));
  road->playSpeech();
  settleFor(6s);
  road->shoot(panel, QStringLiteral("03-panel-6s.png"));
  settleFor(6s);
  road->shoot(panel, QStringLiteral("04-panel-12s.png"));
  road->stopSpeech();

  // Captions were drawn, and they changed while the text grew.
  const QImage later(road->file(QStringLiteral("03-panel-6s.png")));
  const QImage latest(road->file(QStringLiteral("04-panel-12s.png")));
  ASSERT_FALSE(later.isNull());
  ASSERT_FALSE(latest.isNull());
  EXPECT_GT(inkPixels(later), 1000);
  EXPECT_GT(inkPixels(latest), 1000);
  EXPECT_GT(changedPixels(later, latest), 500);

  // Stop: the session ends and its transcript is written.
  ASSERT_TRUE(menu.clickUntil(
      stop, [&] { return !menu.isEnabled(stop) && menu.isEnabled(start); }, 20s))
      << menu.describe().toStdString();
  // The service's last words follow the end; the file settles once they are written.
  QString transcript;
  int unchanged = 0;
  ASSERT_TRUE(pumpUntil(
      [&] {
        const QString now = readExported();
        unchanged = !now.isEmpty() && now == transcript ? unchanged + 1 : 0;
        transcript = now;
        settleFor(100ms);
        return unchanged >= 10;
      },
      kWindowSystemWait));

  EXPECT_EQ(road->finishedStreams(), 1) << "the stop ends the stream with the end of audio";

  // The assistant, by keyboard: from the title bar's settings button past the account button
  // and the two language pickers to the first transcript row, its ask button, the composer with
  // the line in it; a question typed over it and sent.
  const auto key = [](const QString& name) {
    testing::runQuietly(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
    settleFor(300ms);
  };
  testing::runQuietly(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                  QStringLiteral("--sync"), road->mainWindow()});
  key(QStringLiteral("Escape"));
  ASSERT_TRUE(reader.tabTo(texts.text(QStringLiteral("desktop.settings"))))
      << reader.describeShowing().toStdString();
  for (int i = 0; i < 5; ++i) key(QStringLiteral("Tab"));
  key(QStringLiteral("space"));
  settleFor(1s);
  // The line's text goes; the question takes its place.
  key(QStringLiteral("ctrl+a"));
  key(QStringLiteral("BackSpace"));
  const QString question = QStringLiteral("What does this line mean?");
  testing::runQuietly(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                  QStringLiteral("20"), question});
  settleFor(300ms);
  road->shoot(road->mainWindow(), QStringLiteral("05-assistant-question.png"));
  key(QStringLiteral("Return"));
  settleFor(500ms);
  road->shoot(road->mainWindow(), QStringLiteral("06-assistant-streaming.png"));
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  ASSERT_FALSE(data.isEmpty());
  QString saved;
  ASSERT_TRUE(pumpUntil(
      [&] {
        QDirIterator it(data, {QStringLiteral("*.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
          const QString file = it.next();
          if (file.contains(u"/assistant/") && file.contains(u"/conversations/")) saved = file;
        }
        return !saved.isEmpty();
      },
      kWindowSystemWait))
      << "no conversation was saved; the application's log:\n"
      << road->log(QStringLiteral("app.log")).toStdString();
  settleFor(1s);
  road->shoot(road->mainWindow(), QStringLiteral("07-assistant-done.png"));

  // The saved conversation: the question about the line, and the local stack's whole answer.
  QFile conversation(saved);
  ASSERT_TRUE(conversation.open(QIODevice::ReadOnly));
  const QJsonArray messages =
      QJsonDocument::fromJson(conversation.readAll()).object().value(u"messages").toArray();
  ASSERT_EQ(messages.size(), 2) << saved.toStdString();
  const QJsonObject asked = messages[0].toObject();
  const QJsonObject answered = messages[1].toObject();
  EXPECT_EQ(asked.value(u"text").toString(), question);
  EXPECT_FALSE(asked.value(u"quote").toObject().value(u"original").toString().isEmpty());
  EXPECT_EQ(answered.value(u"status").toString(), QStringLiteral("complete"));
  const QString answer = answered.value(u"text").toString();
  EXPECT_TRUE(answer.contains(QStringLiteral("**About your question:** *") + question))
      << answer.toStdString();
  EXPECT_TRUE(answer.contains(QStringLiteral("sample answer"))) << answer.toStdString();

  // Drawn in the panel, the assistant's column at the window's trailing side: the answer grew
  // while it streamed and stands there once done.
  const auto column = [&](const QString& name) {
    const QImage shot(road->file(name));
    return shot.copy(shot.width() - 332, 0, 332, shot.height());
  };
  const QImage before = column(QStringLiteral("05-assistant-question.png"));
  const QImage streaming = column(QStringLiteral("06-assistant-streaming.png"));
  const QImage after = column(QStringLiteral("07-assistant-done.png"));
  ASSERT_FALSE(before.isNull());
  EXPECT_GT(changedPixels(before, after), 5000);
  EXPECT_GT(changedPixels(streaming, after), 500);

  // A second session, and quit from the menu while it runs: the quit stops it first and waits for
  // the service's last words, then the program ends by itself and leaves that session's text.
  ASSERT_TRUE(menu.clickUntil(start, live, 20s)) << menu.describe().toStdString();
  road->playSpeech();
  settleFor(5s);
  QProcess& app = road->app();
  ASSERT_TRUE(menu.clickUntil(
      quit, [&] { return app.state() == QProcess::NotRunning; }, 20s))
      << "the application did not end after quit";
  road->stopSpeech();
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  EXPECT_EQ(road->finishedStreams(), 2)
      << "the quit ends the running stream before the program ends";
  const QString quitTranscript = readExported();

  // The committed text is how the recording's committed text begins: in order, nothing of its
  // own, nothing left out before the end. The speech service paces the recording by the audio it
  // hears, so how far it got depends on the run; the stop makes the last pending words final,
  // so the end may cut a word or leave a translation behind.
  // A new session continues the transcript, and the service answers it from the recording's
  // start again: the second session's text follows the first one's unchanged.
  ASSERT_TRUE(quitTranscript.startsWith(transcript)) << quitTranscript.toStdString();
  const QString secondSession = quitTranscript.mid(transcript.size());
  const CommittedText recorded = recordingText(QStringLiteral(QUOR_E2E_RECORDING));
  ASSERT_FALSE(recorded.originals.isEmpty());
  for (const QString& exportedTranscript : {transcript, secondSession}) {
    SCOPED_TRACE(exportedTranscript.toStdString());
    QStringList problems;
    const CommittedText got = exportedText(exportedTranscript, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(isPrefixOfRepeated(got.originals, recorded.originals));
    EXPECT_TRUE(isPrefixOfRepeated(got.translations, recorded.translations));
    // Five seconds of audio and more commit at least the first sentence and its translation.
    EXPECT_TRUE(got.originals.startsWith(
        withoutSpaces(QStringLiteral("Good morning, thanks for joining the call."))));
    EXPECT_FALSE(got.translations.isEmpty());
  }
}

}  // namespace
}  // namespace quor
