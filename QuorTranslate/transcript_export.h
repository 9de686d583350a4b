#pragma once

// Writes the live session's committed transcript to a file each time a session ends, again when
// text is committed after the end (the service's last words), and once more when asked (on
// quit). The file is replaced whole, so a reader never sees half of it.

#include "core/session/session_types.h"

#include <QObject>
#include <QString>

#include <functional>

namespace quor {

class TranscriptExport : public QObject {
  Q_OBJECT
 public:
  // `state` reads the session's state, `text` its transcript as plain text (the live-session
  // model's exportText).
  TranscriptExport(std::function<SessionState()> state, std::function<QString()> text, QString path,
                   QObject* parent = nullptr);

  // Writes now; false (and one log line) when the file could not be replaced.
  bool write();
  // The write on quit: the last words of a session the quit stopped. A transcript cleared since
  // the file was written (a new session, a sign-out) leaves the ended session's file as it is.
  bool writeOnQuit();

 public slots:
  // The session's state changed: a session that ended is written out.
  void sessionStateChanged();
  // The transcript changed: written out when text came after the session's end.
  void transcriptChanged();

 private:
  std::function<SessionState()> state_;
  std::function<QString()> text_;
  QString path_;
  bool running_ = false;
  bool ended_ = false;
  bool written_ = false;
};

}  // namespace quor
