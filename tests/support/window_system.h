#pragma once

// For tests on a real X server with a window manager (tests/app/with_window_manager.sh). What the
// server and the window manager do is awaited as the event itself, with limits that hold while
// the machine is busy with other work; a wait fails only when the event never comes.

#include "tests/support/event_loop.h"

#include <QGuiApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <chrono>

namespace quor::testing {

// A minute: a loaded machine may starve the server, the window manager or this process for many
// seconds, and only a wait that fails costs this long.
inline constexpr std::chrono::milliseconds kWindowSystemWait = std::chrono::seconds(60);

template <typename Predicate>
bool waitFor(Predicate done, std::chrono::milliseconds atMost = kWindowSystemWait) {
  return pumpUntil(done, atMost);
}

// A helper program's standard output once it ended (xprop, xdotool); killed after `atMost`.
inline QString runTool(const QString& program, const QStringList& args,
                       std::chrono::milliseconds atMost = kWindowSystemWait) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(int(atMost.count()))) {
    process.kill();
    process.waitForFinished();
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Every request this process made has been handled by the X server, and the events the server
// sent before that are delivered: what another client does next (an xdotool click) comes after
// a change of ours (an input shape), and a click xdotool made has reached us.
inline void syncWithServer() {
  QGuiApplication::sync();
  drainEvents();
}

// Asks the window manager to activate the window as a pager does, which it does not refuse as
// focus stealing, until Qt has the focus; asks again while it has not, since a request made
// before the window manager took the window on is dropped.
inline bool activate(QWindow* window, std::chrono::milliseconds atMost = kWindowSystemWait) {
  const auto limit = std::chrono::steady_clock::now() + atMost;
  while (!window->isActive() && std::chrono::steady_clock::now() < limit) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QString::number(window->winId())});
    pumpUntil([&] { return window->isActive(); }, std::chrono::seconds(2));
  }
  return window->isActive();
}

}  // namespace quor::testing
