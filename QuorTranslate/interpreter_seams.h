#pragma once

// What the interpreter side reaches of the platform through the composition root, as far as
// this build has it: whether the speech synthesiser has a voice for a language, the version of
// the virtual microphone packaged with the build, and the virtual microphone's test sentence.
// The capture hub's closures (output, microphone, feed) join when the interpreter is built.

#include "QuorAudio/capture/mac_capture_seams.h"
#include "core/interpreter/interpreter_interfaces.h"

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace quor {
enum class VirtualMicPackageOutcome;
}

namespace quor::InterpreterSeams {

// espeak-ng's voice list holds a voice for the language code ("vi", "en-US" as "en").
bool hasVoice(const QString& languageCode);

// A string of an optional sign and decimal digits within 64 bits; none otherwise (the build
// cannot run without it).
std::optional<std::int64_t> bundledDriverVersion(const QVariant& value);

// The interface language's test sentence: Vietnamese for "vi", English otherwise.
struct TestSentence {
  QString language;
  QString text;
};
TestSentence testSentence(const QString& preferredLanguage);

// The shipped install and remove programs of the virtual microphone, beside the application
// ("QuorVirtualMic-Install" or "QuorVirtualMic-Uninstall" in `packageFolder`, which is relative
// to the application's folder unless absolute). True when it was found and is being started,
// without waiting for it; its end is then reported to `finished`: exit status 0 is applied,
// kPackageNeedsRestart needs the user to restart the audio server, anything else (a failure to
// start too) failed. It runs on when the application quits before it ends; that end is reported
// to nobody.
inline constexpr int kPackageNeedsRestart = 3;
bool openVirtualMicPackage(bool install, const QString& packageFolder,
                           std::function<void(VirtualMicPackageOutcome)> finished);
// The folder this build installs them to, as seen from the installed application.
QString virtualMicPackageFolder();

// The test action: the test sentence in the interface language at the normal rate, each
// utterance played into the virtual microphone by its own test player. Failures are logged in
// the interpreter's category as a route error of "to them".
QCoro::Task<void> playVirtualMicTest(SpeechSynthesizing& synthesizer, VirtualMicProbe probe,
                                     QString interfaceLanguage);

}  // namespace quor::InterpreterSeams
