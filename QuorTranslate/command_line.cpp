/*
 * Turns the argument list into an export path and the URLs to open, or into an error text that the
 * caller has to show.
 */
#include "QuorTranslate/command_line.h"

#include <QCommandLineParser>

namespace quor {

namespace {
constexpr char kExportTranscript[] = "export-transcript";
}

std::expected<AppCommandLine, QString> parseAppCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption({QString::fromLatin1(kExportTranscript),
                    QStringLiteral("Write the transcript to PATH when a session ends and on quit."),
                    QStringLiteral("PATH")});
  parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A URL to open."),
                               QStringLiteral("[URL...]"));
  // Unlike process(), parse() returns on an error instead of ending the program.
  if (!parser.parse(arguments)) return std::unexpected(parser.errorText());

  AppCommandLine line;
  if (parser.isSet(QString::fromLatin1(kExportTranscript))) {
    const QString path = parser.value(QString::fromLatin1(kExportTranscript));
    // "--export-transcript=" parses without error and counts as set, with an empty value.
    if (path.isEmpty()) return std::unexpected(QStringLiteral("--export-transcript needs a path"));
    line.exportTranscriptPath = path;
  }
  for (const QString& argument : parser.positionalArguments()) {
    // "C:/notes.txt" parses with the drive letter as scheme "c", which the length check below
    // drops; "notes.txt" has no scheme at all.
    const QUrl url(argument, QUrl::StrictMode);
    // A file name is not a URL the application was opened with.
    if (url.isValid() && !url.scheme().isEmpty() && !url.isLocalFile() && url.scheme().size() > 1) {
      line.openedURLs.append(url);
    }
  }
  return line;
}

}  // namespace quor
