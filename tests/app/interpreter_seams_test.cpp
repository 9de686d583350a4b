#include "QuorTranslate/interpreter_seams.h"

#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "tests/support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(InterpreterSeams, TheDriverVersionIsASignedDecimalWithin64Bits) {
  struct Case {
    QVariant value;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {QStringLiteral("3"), 3},
      {QStringLiteral("+12"), 12},
      {QStringLiteral("-4"), -4},
      {QStringLiteral("9223372036854775807"), INT64_MAX},
      {QStringLiteral("9223372036854775808"), std::nullopt},
      {QStringLiteral(""), std::nullopt},
      {QStringLiteral("+"), std::nullopt},
      {QStringLiteral("2a"), std::nullopt},
      {QStringLiteral(" 2"), std::nullopt},
      {QVariant(7), std::nullopt},
      {QVariant(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InterpreterSeams::bundledDriverVersion(c.value), c.expected)
        << qPrintable(c.value.toString());
  }
}

TEST(InterpreterSeams, TheTestSentenceFollowsTheInterfaceLanguage) {
  EXPECT_EQ(InterpreterSeams::testSentence(QStringLiteral("vi")).language, QStringLiteral("vi"));
  EXPECT_EQ(InterpreterSeams::testSentence(QStringLiteral("vi")).text,
            QStringLiteral("Đây là câu đọc thử của QuorTranslate."));
  EXPECT_EQ(InterpreterSeams::testSentence(QStringLiteral("de")).text,
            QStringLiteral("This is a test sentence from QuorTranslate."));
}

// espeak-ng's own voice list is the oracle.
TEST(InterpreterSeams, HasVoiceAgreesWithEspeakNg) {
  for (const char* code : {"en", "vi", "de", "en-US", "xx", ""}) {
    QProcess espeak;
    const QString language = QString::fromLatin1(code).section(QLatin1Char('-'), 0, 0);
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("--voices=") + language});
    if (!espeak.waitForStarted(30000) && espeak.error() == QProcess::FailedToStart) {
      GTEST_SKIP() << "espeak-ng is not installed";
    }
    // A loaded machine may take its time; only a hung espeak-ng reaches the limit.
    ASSERT_TRUE(espeak.waitForFinished(60000)) << code;
    bool listed = false;
    const QStringList lines =
        QString::fromUtf8(espeak.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(1)) {
      const QStringList fields = line.simplified().split(QLatin1Char(' '));
      if (fields.size() > 1 && fields[1].section(QLatin1Char('-'), 0, 0) == language &&
          !language.isEmpty())
        listed = true;
    }
    EXPECT_EQ(InterpreterSeams::hasVoice(QString::fromLatin1(code)), listed) << code;
  }
}

QStringList interpreterLines;
void captureInterpreter(QtMsgType, const QMessageLogContext& context, const QString& message) {
  if (QByteArray(context.category) == "io.quortech.translate.interpreter")
    interpreterLines << message;
}

// The shipped programs are started from the package folder; anything missing or not executable
// opens nothing, and says so in the log with the path it looked at. One that is started reports
// its end by its exit status: applied, waiting for the audio server's restart, or failed; one the
// system cannot start fails too, with what it said in the log.
TEST(InterpreterSeams, VirtualMicPackagesAreTheShippedPrograms) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  std::optional<VirtualMicPackageOutcome> ended;
  const auto finished = [&ended](VirtualMicPackageOutcome outcome) { ended = outcome; };
  interpreterLines.clear();
  const QtMessageHandler previous = qInstallMessageHandler(captureInterpreter);
  EXPECT_FALSE(InterpreterSeams::openVirtualMicPackage(true, folder, finished));
  QFile install(dir.filePath(QStringLiteral("QuorVirtualMic-Install")));
  ASSERT_TRUE(install.open(QIODevice::WriteOnly));
  install.write("#!/bin/sh\nexit \"$(cat \"$(dirname \"$0\")/status\")\"\n");
  install.close();
  EXPECT_FALSE(InterpreterSeams::openVirtualMicPackage(true, folder, finished)) << "not executable";
  EXPECT_FALSE(ended) << "nothing started, so nothing ends";
  // Executable but no program the system can start.
  QFile remove(dir.filePath(QStringLiteral("QuorVirtualMic-Uninstall")));
  ASSERT_TRUE(remove.open(QIODevice::WriteOnly));
  remove.write("#!/nonexistent/interpreter\n");
  remove.close();
  remove.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  ASSERT_TRUE(InterpreterSeams::openVirtualMicPackage(false, folder, finished));
  ASSERT_TRUE(testing::pumpUntil([&] { return ended.has_value(); }, std::chrono::seconds(30)));
  EXPECT_EQ(*ended, VirtualMicPackageOutcome::failed);
  qInstallMessageHandler(previous);
  const QString missing = QStringLiteral("virtual_mic_package_missing path=") + install.fileName();
  ASSERT_EQ(interpreterLines.size(), 3) << interpreterLines.join(u'\n').toStdString();
  EXPECT_EQ(interpreterLines[0], missing);
  EXPECT_EQ(interpreterLines[1],
            QStringLiteral("virtual_mic_package_not_executable path=") + install.fileName());
  EXPECT_TRUE(interpreterLines[2].startsWith(QStringLiteral("virtual_mic_package_failed path=") +
                                             remove.fileName() + QStringLiteral(" exit=")))
      << interpreterLines[2].toStdString();
  ASSERT_TRUE(remove.remove());
  install.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const struct {
    const char* status;
    VirtualMicPackageOutcome outcome;
  } cases[] = {
      {"0", VirtualMicPackageOutcome::applied},
      {"3", VirtualMicPackageOutcome::needsRestart},
      {"1", VirtualMicPackageOutcome::failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    QFile status(dir.filePath(QStringLiteral("status")));
    ASSERT_TRUE(status.open(QIODevice::WriteOnly | QIODevice::Truncate));
    status.write(c.status);
    status.close();
    ended.reset();
    ASSERT_TRUE(InterpreterSeams::openVirtualMicPackage(true, folder, finished));
    // The program runs when the machine gets to it; only one that never ends hits the limit.
    ASSERT_TRUE(testing::pumpUntil([&] { return ended.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(*ended, c.outcome);
  }
  EXPECT_FALSE(InterpreterSeams::openVirtualMicPackage(false, folder, finished));
  // The installed application finds them beside its own folder.
  EXPECT_TRUE(InterpreterSeams::virtualMicPackageFolder().endsWith(
      QStringLiteral("/quortranslate/virtualmic")));
}

// An install outlives the application: what the application kept of it goes (as at a quit or a
// restart) while it runs, and it still ends its work.
TEST(InterpreterSeams, AnInstallRunsOnWhenTheApplicationGoes) {
  QTemporaryDir dir;
  const QString done = dir.filePath(QStringLiteral("done"));
  QFile install(dir.filePath(QStringLiteral("QuorVirtualMic-Install")));
  ASSERT_TRUE(install.open(QIODevice::WriteOnly));
  // Bounded, so that a failed run leaves nothing behind.
  install.write(
      "#!/bin/sh\nhere=$(dirname \"$0\")\n: >\"$here/started\"\n"
      "for _ in $(seq 600); do [ -e \"$here/go\" ] && break; sleep 0.05; done\n"
      "[ -e \"$here/go\" ] && echo installed >\"$here/done\"\n");
  install.close();
  install.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  ASSERT_TRUE(
      InterpreterSeams::openVirtualMicPackage(true, dir.path(), [](VirtualMicPackageOutcome) {}));
  QProcess* kept = nullptr;
  for (QProcess* process : QCoreApplication::instance()->findChildren<QProcess*>()) {
    if (process->program() == install.fileName() ||
        process->arguments().contains(install.fileName()))
      kept = process;
  }
  ASSERT_TRUE(kept);
  // Under way; then the application's hold on it goes.
  ASSERT_TRUE(
      testing::pumpUntil([&] { return QFileInfo::exists(dir.filePath(QStringLiteral("started"))); },
                         std::chrono::seconds(30)));
  delete kept;
  QFile go(dir.filePath(QStringLiteral("go")));
  ASSERT_TRUE(go.open(QIODevice::WriteOnly));
  go.close();
  EXPECT_TRUE(testing::pumpUntil([&] { return QFileInfo::exists(done); }, std::chrono::seconds(30)))
      << "the install was ended with the application";
}

// The application built in the tree finds the programs and the module where the installed one
// would, and the installer names that application as the one writer.
TEST(InterpreterSeams, TheBuildTreeHoldsThePackagesWhereTheApplicationLooks) {
  const QDir folder(QStringLiteral(QUOR_BUILT_APP_DIR) + QLatin1Char('/') +
                    InterpreterSeams::virtualMicPackageFolder());
  for (const char* program : {"QuorVirtualMic-Install", "QuorVirtualMic-Uninstall"}) {
    const QFileInfo info(folder.filePath(QString::fromLatin1(program)));
    EXPECT_TRUE(info.isFile() && info.isExecutable()) << info.filePath().toStdString();
  }
  for (const char* file : {"libpipewire-module-quor-virtualmic.so", "quor-virtualmic-restart.sh"}) {
    EXPECT_TRUE(QFileInfo(folder.filePath(QString::fromLatin1(file))).isFile()) << file;
  }
  QFile install(folder.filePath(QStringLiteral("QuorVirtualMic-Install")));
  ASSERT_TRUE(install.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(install.readAll());
  const qsizetype at = text.indexOf(QStringLiteral("app=$(realpath -m -- \"$here/"));
  ASSERT_GE(at, 0);
  const qsizetype start = text.indexOf(u'/', at) + 1;
  const QString relative = text.mid(start, text.indexOf(u'"', start) - start);
  EXPECT_EQ(QDir::cleanPath(folder.filePath(relative)),
            QDir::cleanPath(QStringLiteral(QUOR_BUILT_APP_DIR "/quortranslate")));
}

}  // namespace
}  // namespace quor
