#pragma once

// The application's own command line. A user starts it without arguments; a desktop entry may
// hand it URLs; the local run and the end-to-end test ask for the transcript to be written out.
//   quortranslate [--export-transcript PATH] [URL...]

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <optional>

namespace quor {

struct AppCommandLine {
  // Where the committed transcript is written when a session ends and when the program quits.
  std::optional<QString> exportTranscriptPath;
  // Arguments that are URLs with a scheme, in their order; others are ignored.
  QList<QUrl> openedURLs;

  bool operator==(const AppCommandLine&) const = default;
};

// `arguments` as QCoreApplication::arguments() gives them (the program first, Qt's own options
// already taken out). An unknown option or a missing value is an error text for the user.
std::expected<AppCommandLine, QString> parseAppCommandLine(const QStringList& arguments);

}  // namespace quor
