#pragma once

// What the menu-bar item and the subtitle panel need of the live session: its state and caption
// lines, and the start, pause, resume and stop commands. The live-session feature implements it;
// in a build without that feature the menu and the panel have no session entries and no lines.

#include "QuorDesign/subtitle/subtitle_types.h"
#include "core/session/session_types.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace quor {

class LiveSessionControls : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual SessionState state() const = 0;
  virtual bool canStart() const = 0;
  // The one-line localised text of the state.
  virtual QString stateText() const = 0;
  // The last committed segments and the live line, oldest first.
  virtual QList<design::SubtitleLine> subtitleLines() const = 0;
  virtual std::optional<QString> subtitleNotice() const = 0;

  // Each starts its own task and returns at once.
  virtual void start() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual void stop() = 0;

 signals:
  void stateChanged();
  void subtitlesChanged();
};

}  // namespace quor
