#pragma once

// Text rules shared by the preset readers and builders.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quor::preset_text {

// The pieces between characters that are exactly a comma (a comma carrying a combining mark is
// part of its piece), each trimmed; empty pieces dropped.
QStringList splitTerms(QStringView text);

// Whole characters from the start for as long as the total number of scalars stays within
// maxScalars; a character is never split.
QString clampWhole(QStringView text, qsizetype maxScalars);

}  // namespace quor::preset_text
