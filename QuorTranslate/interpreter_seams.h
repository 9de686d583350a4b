#pragma once

// What the interpreter side reaches of the platform through the composition root, as far as
// this build has it: whether the speech synthesiser has a voice for a language, the version of
// the virtual microphone packaged with the build, and the virtual microphone's test sentence.
// The capture hub's closures (output, microphone, feed) join when the interpreter is built.

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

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

}  // namespace quor::InterpreterSeams
