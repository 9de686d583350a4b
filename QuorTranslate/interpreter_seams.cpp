#include "QuorTranslate/interpreter_seams.h"

#include "QuorAudio/speech/espeak_speech_engine.h"
#include "QuorAudio/virtualmic/virtual_mic_test_player.h"
#include "QuorFeatures/interpreter/interpreter_log.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "core/log/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace quor::InterpreterSeams {

bool hasVoice(const QString& languageCode) {
  const QString code =
      languageCode.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
  if (code.isEmpty()) return false;
  // The synthesizer's own engine answers: espeak-ng is one instance per process, and asking it
  // directly would race with an utterance on the synthesizer's thread.
  static const EspeakSpeechEngine engine;
  return engine.hasVoice(LanguageCode(code));
}

std::optional<std::int64_t> bundledDriverVersion(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  const QString text = value.toString();
  if (text.isEmpty()) return std::nullopt;
  qsizetype digits = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'))) continue;
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  bool ok = false;
  const qlonglong parsed = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return std::int64_t(parsed);
}

TestSentence testSentence(const QString& preferredLanguage) {
  if (preferredLanguage == QLatin1String("vi")) {
    return {QStringLiteral("vi"), QStringLiteral("Đây là câu đọc thử của QuorTranslate.")};
  }
  return {QStringLiteral("en"), QStringLiteral("This is a test sentence from QuorTranslate.")};
}

QString virtualMicPackageFolder() {
#ifdef QUOR_VIRTUALMIC_PACKAGE_FOLDER
  return QStringLiteral(QUOR_VIRTUALMIC_PACKAGE_FOLDER);
#else
  return QStringLiteral("../lib/quortranslate/virtualmic");
#endif
}

namespace {

// Runs "$0" in a session of its own with its output in a temporary file, waits for it, then
// hands on what it said and its exit status.
constexpr char kWaitForPackage[] =
    "said=$(mktemp) || exit 125\n"
    "setsid -w \"$0\" </dev/null >\"$said\" 2>&1 &\n"
    "wait $!\n"
    "status=$?\n"
    "cat \"$said\"\n"
    "rm -f \"$said\"\n"
    "exit \"$status\"\n";

}  // namespace

bool openVirtualMicPackage(bool install, const QString& packageFolder,
                           std::function<void(VirtualMicPackageOutcome)> finished) {
  const QString folder =
      QDir::isAbsolutePath(packageFolder)
          ? packageFolder
          : QCoreApplication::applicationDirPath() + QLatin1Char('/') + packageFolder;
  const QString program =
      QDir(folder).filePath(install ? QStringLiteral("QuorVirtualMic-Install")
                                    : QStringLiteral("QuorVirtualMic-Uninstall"));
  const QFileInfo info(program);
  const QString path = QDir::cleanPath(info.absoluteFilePath());
  if (!info.isFile() || !info.isExecutable()) {
    log::error(Log::interpreter(),
               info.isFile() ? "virtual_mic_package_not_executable path=%1"
                             : "virtual_mic_package_missing path=%1",
               pub(path));
    return false;
  }
  // Watched to its end, which tells whether the audio server took the change, through a shell
  // that waits for it: the program runs in a session of its own with its output in a file, so a
  // quit or a restart of the application during an install ends only the shell, never the install.
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(QStringLiteral("/bin/sh"));
  process->setArguments({QStringLiteral("-c"), QString::fromLatin1(kWaitForPackage), path});
  process->setProcessChannelMode(QProcess::MergedChannels);
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, path, finished](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     log::error(Log::interpreter(), "virtual_mic_package_failed path=%1 error=%2",
                                pub(path), pub(process->errorString()));
                     process->deleteLater();
                     if (finished) finished(VirtualMicPackageOutcome::failed);
                   });
  QObject::connect(
      process, &QProcess::finished, process,
      [process, path, finished](int code, QProcess::ExitStatus status) {
        const QString said = QString::fromLocal8Bit(process->readAll()).trimmed();
        process->deleteLater();
        const bool exited = status == QProcess::NormalExit;
        const VirtualMicPackageOutcome outcome =
            exited && code == 0                      ? VirtualMicPackageOutcome::applied
            : exited && code == kPackageNeedsRestart ? VirtualMicPackageOutcome::needsRestart
                                                     : VirtualMicPackageOutcome::failed;
        if (outcome == VirtualMicPackageOutcome::failed) {
          log::error(Log::interpreter(), "virtual_mic_package_failed path=%1 exit=%2 output=%3",
                     pub(path), pub(exited ? QString::number(code) : QStringLiteral("crash")),
                     pub(said));
        } else {
          log::info(Log::interpreter(), "virtual_mic_package_done path=%1 restart_needed=%2",
                    pub(path),
                    pub(outcome == VirtualMicPackageOutcome::needsRestart ? QStringLiteral("yes")
                                                                          : QStringLiteral("no")));
        }
        if (finished) finished(outcome);
      });
  // The application goes first: the program goes on alone, and no end is reported.
  QObject::connect(
      QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process, [process, path] {
        process->disconnect();
        log::info(Log::interpreter(), "virtual_mic_package_left_running path=%1", pub(path));
        process->kill();
        process->waitForFinished(1000);
      });
  // Started without waiting: a failure to start is reported as the end.
  process->start();
  return true;
}

QCoro::Task<void> playVirtualMicTest(SpeechSynthesizing& synthesizer, VirtualMicProbe probe,
                                     QString interfaceLanguage) {
  const TestSentence sentence = testSentence(interfaceLanguage);
  auto utterances = synthesizer.synthesize(sentence.text, LanguageCode(sentence.language), 1.0f);
  while (true) {
    auto next = co_await utterances.next();
    if (!next) break;
    if (!*next) {
      interpreterLog({InterpreterEvent::RouteError{InterpreterRoute::toThem}});
      break;
    }
    VirtualMicTestPlayer player(probe);
    auto playing = player.play(std::move(**next));
    if (auto played = co_await std::move(playing); !played) {
      interpreterLog({InterpreterEvent::RouteError{InterpreterRoute::toThem}});
      break;
    }
  }
}

}  // namespace quor::InterpreterSeams
