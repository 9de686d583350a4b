#pragma once

// The floating subtitle panel: a frameless window that stays above other windows and on every
// desktop, never takes focus, lets clicks through when asked, is moved by its background and
// resized by handles of its own. Its height follows the captions between the user's height and
// a maximum from the font; the frame it saves always carries the user's height, so the panel
// starts at that height again.

#include "QuorFeatures/app/subtitle_panel_layout.h"
#include "QuorFeatures/dependencies/dependencies.h"
#include "QuorTranslate/live_session_controls.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QVariantList>

#include <functional>
#include <optional>

class QQmlEngine;

namespace quor {

class DesktopSettingsStore;
class SettingsStore;

class SubtitlePanelController : public QObject, public SubtitlePresenting {
  Q_OBJECT
  Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
  Q_PROPERTY(bool isClickThrough READ isClickThrough NOTIFY isClickThroughChanged)
  // The lines shown, in the subtitle view's form, fitted to the panel's width.
  Q_PROPERTY(QVariantList lines READ lines NOTIFY linesChanged)
  Q_PROPERTY(QVariant notice READ notice NOTIFY linesChanged)
  Q_PROPERTY(double pointSize READ pointSize NOTIFY styleChanged)
  // The settings' subtitle style's size ("small", "medium" or "large").
  Q_PROPERTY(QString fontSize READ fontSize NOTIFY styleChanged)
  Q_PROPERTY(bool showOriginal READ showOriginal NOTIFY styleChanged)
  Q_PROPERTY(double backgroundOpacity READ backgroundOpacity NOTIFY styleChanged)
  // The texts the panel's views read through Texts.
  Q_PROPERTY(quor::Localizer* localizer READ localizer NOTIFY localizerChanged)

 public:
  static constexpr auto kFrameName = "QuorSubtitlePanel";
  static constexpr int kMinimumWidth = 320;
  static constexpr int kMinimumHeight = 96;

  // The window is made on first use (or when the container asks, once the main window has drawn
  // its first frame) and stays hidden until show().
  SubtitlePanelController(QQmlEngine& engine, UserDefaults& defaults, SettingsStore* settings,
                          DesktopSettingsStore* desktop, QObject* parent = nullptr);
  ~SubtitlePanelController() override;

  // The live session's captions; none in a build without the live-session feature.
  void setSession(LiveSessionControls* session);

  bool isVisible() const override { return isVisible_; }
  void show() override;
  void hide() override;
  bool isClickThrough() const { return isClickThrough_; }
  Q_INVOKABLE void setClickThrough(bool on);
  Q_INVOKABLE void toggleClickThrough() { setClickThrough(!isClickThrough_); }

  QVariantList lines() const { return lines_; }
  QVariant notice() const;
  double pointSize() const;
  QString fontSize() const;
  bool showOriginal() const;
  double backgroundOpacity() const;

  // Makes the window when it does not exist yet.
  QQuickWindow* window();
  // The panel's window goes with the engine that made it, before the objects its bindings read;
  // it is not built again.
  void destroyWindow();
  Localizer* localizer() const { return localizer_; }
  void setLocalizer(Localizer* localizer);
  double userHeight() const { return userHeight_; }

  // The first frame: 900 x 160, centred, 80 above the bottom of the usable area.
  static QRect defaultFrame();
  // Where a panel still at its first frame goes when shown: clear of `avoided` (the main window's
  // dock), above it where the screen has room, else below it, else where it is.
  static QRect placedClear(const QRect& frame, const QRect& avoided, const QRect& screen);
  // The screen area, in global coordinates, the panel's first place keeps clear of; empty for
  // none. Read each time the panel is shown until the user has placed it.
  void setKeepClearOf(std::function<QRect()> area) { keepClearOf_ = std::move(area); }
  // The screen areas, in global coordinates, of the application's dialogs and popovers open now.
  // While one lies under the panel, the panel steps out of its way (above it where the screen has
  // room, else below it, else off the screen) and comes back once it closes; neither counts as a
  // move of the user's.
  void giveWayTo(QList<QRect> areas);
  static QString frameText(const QRect& frame);
  static std::optional<QRect> frameFromText(const QString& text);

  // From the panel's view.
  Q_INVOKABLE void contentHeightChanged(double height);
  Q_INVOKABLE void beginUserResize();
  Q_INVOKABLE void resizeTo(int x, int y, int width, int height);
  Q_INVOKABLE void endUserResize();
  // A press on the background or an edge: until endUserDrag() the panel follows the pointer,
  // read from the display itself, so that the panel's own motion cannot feed back.
  Q_INVOKABLE void beginUserMove();
  Q_INVOKABLE void beginEdgeResize(int edges);
  Q_INVOKABLE void followPointer();
  Q_INVOKABLE void endUserDrag();
  // The context menu: while open it holds the keyboard and the pointer, and Escape or a press
  // outside it, in any window, asks it to close.
  Q_INVOKABLE void menuOpened();
  Q_INVOKABLE void menuClosed();

 signals:
  void isVisibleChanged();
  void isClickThroughChanged();
  void linesChanged();
  void styleChanged();
  void localizerChanged();
  void menuCloseRequested();

 private:
  void buildWindow();
  void restoreFrame();
  void saveUserFrame();
  // Sets the frame for the panel's own reasons: the window manager's answer is no move of the
  // user's.
  void placeFrame(const QRect& frame);
  void giveWay();
  void comeBack();
  void relayout();
  bool sessionRunning() const;
  void applyWindowManagerHints();
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool closesMenu(QObject* watched, QEvent* event);

  QPointer<QQmlEngine> engine_;
  QPointer<Localizer> localizer_;
  bool built_ = false;
  UserDefaults& defaults_;
  QPointer<SettingsStore> settings_;
  QPointer<DesktopSettingsStore> desktop_;
  QPointer<LiveSessionControls> session_;
  QPointer<QQuickWindow> window_;
  bool isVisible_ = false;
  bool isClickThrough_ = false;
  bool inUserResize_ = false;
  enum class Drag { none, move, resize };
  Drag drag_ = Drag::none;
  Qt::Edges dragEdges_;
  QPoint dragPointer_;
  QRect dragFrame_;
  // Whether the pointer moved since the press: a plain click changes nothing.
  bool dragChanged_ = false;
  // Where the panel's own last placement put it.
  std::optional<QPoint> placedAt_;
  QList<QRect> openAreas_;
  // Where the panel was before it stepped out of a dialog's way; none while it is in its place.
  std::optional<QRect> homeFrame_;
  // Taken off the screen for a dialog with no room beside it; shown again when it closes.
  bool withdrawn_ = false;
  bool menuOpen_ = false;
  bool settingFrame_ = false;
  bool hintsApplied_ = false;
  // Until the user moves or resizes it, or a saved frame is restored.
  bool atFirstFrame_ = false;
  std::function<QRect()> keepClearOf_;
  double userHeight_ = 160;
  double lastContentHeight_ = 0;
  QVariantList lines_;
};

}  // namespace quor
