/*
 * Runs the floating subtitle window: builds it from QML on first need, feeds it caption lines, and
 * decides where it stands and how high it is. The window's geometry is where it is now,
 * userHeight_ the height to return to when captions shrink, and homeFrame_ the place it left to
 * clear open areas. Placements of its own go through placeFrame, which marks them so that they are
 * not saved as the user's. Drags run from beginUserMove or beginEdgeResize through followPointer
 * to endUserDrag, which saves the result. isVisible_ can stay true while the window is hidden,
 * when withdrawn_ is set.
 */
#include "QuorTranslate/subtitle_panel_controller.h"

#include "QuorFeatures/live/transcript_display.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/log/log.h"

#include <QtGui/qguiapplication_platform.h>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quor {

namespace {

constexpr char kPanelComponent[] = "qrc:/qt-project.org/imports/QuorTranslate/SubtitlePanel.qml";

QString frameKey() {
  return QStringLiteral("windowFrame.") + QString::fromLatin1(SubtitlePanelController::kFrameName);
}

// Waits for the server's answer. The atom is created if it does not exist yet (the 0), and the
// reply is heap memory that the caller of xcb must free.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t result = reply->atom;
  free(reply);
  return result;
}

// Goes to the root window with the substructure masks, which is how a window manager receives
// requests about a window; the window concerned is named inside the event.
void sendClientMessage(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                       xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2) {
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof(event));
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  event.data.data32[0] = d0;
  event.data.data32[1] = d1;
  event.data.data32[2] = d2;
  event.data.data32[3] = 1;  // from an application
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

}  // namespace

SubtitlePanelController::SubtitlePanelController(QQmlEngine& engine, UserDefaults& defaults,
                                                 SettingsStore* settings,
                                                 DesktopSettingsStore* desktop, QObject* parent)
    : QObject(parent),
      engine_(&engine),
      defaults_(defaults),
      settings_(settings),
      desktop_(desktop) {
  if (settings_) {
    connect(settings_, &SettingsStore::subtitleChanged, this, [this] {
      emit styleChanged();
      relayout();
    });
  }
  if (desktop_) {
    connect(desktop_, &DesktopSettingsStore::subtitleChanged, this, [this] {
      emit styleChanged();
      relayout();
    });
  }
  // No window exists yet, so this wraps the lines to the default frame's width.
  relayout();
}

// Builds at most once: built_ is set by the attempt, so after a failure callers get null again and
// must check for it.
QQuickWindow* SubtitlePanelController::window() {
  if (!built_) buildWindow();
  return window_;
}

void SubtitlePanelController::setLocalizer(Localizer* localizer) {
  if (localizer_ == localizer) return;
  localizer_ = localizer;
  emit localizerChanged();
}

void SubtitlePanelController::destroyWindow() {
  // Set even if no window was made, so that a later window() does not build one during shutdown.
  built_ = true;
  delete window_.data();
}

SubtitlePanelController::~SubtitlePanelController() {
  if (window_) delete window_.data();
}

void SubtitlePanelController::setSession(LiveSessionControls* session) {
  session_ = session;
  if (session) {
    connect(session, &LiveSessionControls::subtitlesChanged, this,
            &SubtitlePanelController::relayout);
    // The state matters as well as the lines, as it decides whether the sample captions may be
    // shown.
    connect(session, &LiveSessionControls::stateChanged, this, &SubtitlePanelController::relayout);
  }
  relayout();
}

// Computed on the first call and kept, so a later change of screens does not move it. For a usable
// area of 1920 by 1040 at the origin, x is 960 - 450 = 510 and y is 1040 - 80 - 160 = 800.
QRect SubtitlePanelController::defaultFrame() {
  static const QRect frame = [] {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
      screen = QGuiApplication::screens().first();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    const int width = 900;
    const int height = 160;
    const int x = visible.x() + visible.width() / 2 - width / 2;
    // 80 above the bottom of the usable area.
    const int y = visible.y() + visible.height() - 80 - height;
    return QRect(x, y, width, height);
  }();
  return frame;
}

// Tries above the avoided area, then below it, and otherwise returns the frame unchanged, still
// overlapping, which giveWay tests for. With a frame 160 high and an avoided area from row 700 to
// 899, above ends at row 683 and starts at 524; below would start at 916. An empty screen means no
// limit, so above is taken.
QRect SubtitlePanelController::placedClear(const QRect& frame, const QRect& avoided,
                                           const QRect& screen) {
  constexpr int gap = 16;
  if (avoided.isEmpty() || !frame.intersects(avoided)) return frame;
  QRect above = frame;
  // QRect's bottom is the last row inside, so the extra 1 leaves exactly the gap free.
  above.moveBottom(avoided.top() - 1 - gap);
  if (screen.isEmpty() || above.top() >= screen.top()) return above;
  QRect below = frame;
  below.moveTop(avoided.bottom() + 1 + gap);
  if (below.bottom() <= screen.bottom()) return below;
  return frame;
}

QString SubtitlePanelController::frameText(const QRect& frame) {
  return QStringLiteral("%1 %2 %3 %4")
      .arg(frame.x())
      .arg(frame.y())
      .arg(frame.width())
      .arg(frame.height());
}

// Reads what frameText wrote, such as "510 800 900 160". A wrong count, a non-number or a size out
// of range gives none, and restoreFrame falls back to the default. Positions are not limited,
// since they may be negative on a screen left of or above the primary one.
std::optional<QRect> SubtitlePanelController::frameFromText(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() != 4) return std::nullopt;
  int values[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    values[i] = parts[i].toInt(&ok);
    if (!ok) return std::nullopt;
  }
  if (values[2] < kMinimumWidth || values[3] < kMinimumHeight) return std::nullopt;
  if (values[2] > 100000 || values[3] > 100000) return std::nullopt;
  return QRect(values[0], values[1], values[2], values[3]);
}

void SubtitlePanelController::buildWindow() {
  built_ = true;
  if (!engine_) return;
  QQmlComponent component(engine_, QUrl(QString::fromLatin1(kPanelComponent)));
  if (!component.isReady()) {
    log::error(Log::app(), "subtitle panel could not be built: %1", pub(component.errorString()));
    return;
  }
  // Passing the controller as an initial property makes it available before the QML bindings are
  // first evaluated.
  QObject* made = component.createWithInitialProperties(
      {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(this)}});
  window_ = qobject_cast<QQuickWindow*>(made);
  if (!window_) {
    log::error(Log::app(), "subtitle panel could not be built: %1", pub(component.errorString()));
    delete made;
    return;
  }
  window_->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
  // Comes before the signals are connected, so restoring the frame is not taken for a move and
  // saved.
  restoreFrame();
  auto* saveLater = new QTimer(this);
  saveLater->setSingleShot(true);
  // Each further move restarts the timer, so a run of moves is written once, 150 ms after the
  // last.
  saveLater->setInterval(150);
  connect(saveLater, &QTimer::timeout, this, &SubtitlePanelController::saveUserFrame);
  // Sorts the user's moves from the others. A resize saves when it ends, settingFrame_ covers
  // signals sent during setGeometry, and placedAt_ covers the ones that arrive later from the
  // window manager.
  auto moved = [this, saveLater] {
    if (inUserResize_ || settingFrame_ || !window_) return;
    // The window manager placing the panel where it was asked to.
    if (placedAt_ && window_->position() == *placedAt_) return;
    placedAt_.reset();
    // Moved by the user while out of a dialog's way: where it is now is its place.
    homeFrame_.reset();
    saveLater->start();
  };
  connect(window_, &QWindow::xChanged, this, moved);
  connect(window_, &QWindow::yChanged, this, moved);
  // Width decides where captions wrap; height does not, so it is not watched.
  connect(window_, &QWindow::widthChanged, this, &SubtitlePanelController::relayout);
  // The window manager takes state requests only for windows it manages, so once mapped.
  window_->installEventFilter(this);
  connect(window_, &QWindow::visibleChanged, this, [this] {
    if (!window_) return;
    // The window manager drops the state of an unmapped window, so the hints must be sent again at
    // the next expose.
    if (!window_->isVisible()) hintsApplied_ = false;
    // Still shown as far as the rest of the application knows.
    if (withdrawn_) return;
    const bool visible = window_->isVisible();
    if (visible != isVisible_) {
      isVisible_ = visible;
      emit isVisibleChanged();
    }
  });
}

void SubtitlePanelController::restoreFrame() {
  std::optional<QRect> frame;
  if (auto saved = defaults_.data(frameKey())) frame = frameFromText(QString::fromUtf8(*saved));
  const QRect applied = frame.value_or(defaultFrame());
  // True when no usable frame was saved; show() may then shift the panel clear of keepClearOf_.
  atFirstFrame_ = !frame;
  placeFrame(applied);
  userHeight_ = applied.height();
}

void SubtitlePanelController::placeFrame(const QRect& frame) {
  if (!window_) return;
  // Recorded before setGeometry, as the position signals may arrive while that call runs.
  placedAt_ = frame.topLeft();
  settingFrame_ = true;
  window_->setGeometry(frame);
  settingFrame_ = false;
}

// With the window at y 700 and 260 high while userHeight_ is 160, the bottom edge is at 960 and
// the frame saved has y 800 and height 160.
void SubtitlePanelController::saveUserFrame() {
  if (!window_) return;
  atFirstFrame_ = false;
  const QRect f = window_->geometry();
  // The saved frame keeps the bottom edge and carries the user's height, never a grown one.
  const int height = int(std::lround(userHeight_));
  const QRect u(f.x(), f.y() + f.height() - height, f.width(), height);
  if (const DefaultsWrite written = defaults_.setData(frameKey(), frameText(u).toUtf8());
      !written) {
    log::error(Log::app(), "subtitle panel frame was not saved: %1", pub(written.error()));
    return;
  }
  defaults_.flush();
}

void SubtitlePanelController::show() {
  if (!window()) return;
  // Applies to the default place alone; a frame the user chose is left where it is here.
  if (atFirstFrame_ && keepClearOf_) {
    const QRect f = window_->geometry();
    const QScreen* screen = window_->screen();
    const QRect placed =
        placedClear(f, keepClearOf_(), screen ? screen->availableGeometry() : QRect());
    if (placed != f) placeFrame(placed);
  }
  // Cleared before the window is shown, because the visibleChanged handler ignores changes while
  // it is set.
  withdrawn_ = false;
  window_->show();
  const bool visible = window_->isVisible();
  if (visible != isVisible_) {
    isVisible_ = visible;
    emit isVisibleChanged();
  }
  // Open areas may have been reported while the panel was hidden, when giveWay left it alone. It
  // may withdraw the window again at once.
  giveWay();
}

void SubtitlePanelController::hide() {
  if (menuOpen_) emit menuCloseRequested();
  withdrawn_ = false;
  if (window_) window_->hide();
  // Needed for a withdrawn panel: its window is already hidden, so hide() causes no visibleChanged
  // to report the change.
  if (isVisible_) {
    isVisible_ = false;
    emit isVisibleChanged();
  }
}

void SubtitlePanelController::giveWayTo(QList<QRect> areas) {
  // Removed before the comparison, so a list of empty areas counts as none and lets the panel come
  // back.
  areas.removeIf([](const QRect& area) { return area.isEmpty(); });
  if (areas == openAreas_) return;
  openAreas_ = std::move(areas);
  giveWay();
}

void SubtitlePanelController::giveWay() {
  if (!window_) return;
  if (openAreas_.isEmpty()) {
    comeBack();
    return;
  }
  // A hidden panel covers nothing; it gives way when shown.
  if (!isVisible_ || drag_ != Drag::none) return;
  // Measured from home rather than from the present place: a panel that has already moved aside
  // overlaps nothing, and would otherwise jump back under the dialog.
  const QRect home = homeFrame_.value_or(window_->geometry());
  QRect around;
  for (const QRect& area : openAreas_) around |= area;
  // Areas are tested one by one, so a home lying in a gap between two dialogs stays. Once one is
  // hit, the panel must clear the rectangle around them together.
  if (!std::ranges::any_of(openAreas_, [&](const QRect& area) { return area.intersects(home); })) {
    comeBack();
    return;
  }
  const QScreen* screen = window_->screen();
  const QRect room = screen ? screen->availableGeometry() : QRect();
  const QRect placed = placedClear(home, around, room);
  homeFrame_ = home;
  if (placed.intersects(around)) {
    if (withdrawn_) return;
    if (menuOpen_) emit menuCloseRequested();
    // No room above or below. Set before hide() so that isVisible_ stays true and the panel
    // returns by itself when the areas close.
    withdrawn_ = true;
    window_->hide();
    return;
  }
  if (withdrawn_) {
    withdrawn_ = false;
    window_->show();
  }
  if (window_->geometry() != placed) placeFrame(placed);
}

void SubtitlePanelController::comeBack() {
  if (withdrawn_) {
    withdrawn_ = false;
    // Shown just if the rest of the application still counts the panel as visible.
    if (isVisible_) window_->show();
  }
  if (!homeFrame_) return;
  const QRect home = *std::exchange(homeFrame_, std::nullopt);
  // The captions may have changed its height meanwhile; the bottom edge is the place.
  const int height = window_->height();
  // With home at y 800 and 160 high, a window grown to 220 returns to y 740, its bottom edge still
  // at 960.
  placeFrame(QRect(home.x(), home.y() + home.height() - height, home.width(), height));
}

// Builds the window if needed, so the setting can be made before the first show. The signal is
// sent on a change alone.
void SubtitlePanelController::setClickThrough(bool on) {
  if (window()) window_->setFlag(Qt::WindowTransparentForInput, on);
  if (on != isClickThrough_) {
    isClickThrough_ = on;
    emit isClickThroughChanged();
  }
}

// A paused session counts as running, so it does not bring up the sample captions.
bool SubtitlePanelController::sessionRunning() const {
  if (!session_) return false;
  const SessionState state = session_->state();
  return !state.is<SessionState::Idle>() && !state.is<SessionState::Ended>() &&
         !state.is<SessionState::Failed>();
}

QVariant SubtitlePanelController::notice() const {
  if (!session_) return {};
  const std::optional<QString> notice = session_->subtitleNotice();
  return notice ? QVariant(*notice) : QVariant();
}

double SubtitlePanelController::pointSize() const {
  return desktop_ ? desktop_->subtitlePoints() : 24;
}

QString SubtitlePanelController::fontSize() const {
  return settings_ ? settings_->subtitleFontSize()
                   : design::toString(design::SubtitleStyle{}.fontSize);
}

bool SubtitlePanelController::showOriginal() const {
  return settings_ && settings_->subtitleShowOriginal();
}

double SubtitlePanelController::backgroundOpacity() const {
  return desktop_ ? desktop_->subtitleOpacity() : 0.3;
}

void SubtitlePanelController::relayout() {
  QList<design::SubtitleLine> source;
  if (session_) source = session_->subtitleLines();
  // Before a session speaks (as when shown from the settings to judge the style), the sample
  // captions of the settings' preview.
  if (source.isEmpty() && !sessionRunning()) source = {TranscriptDisplaySample::subtitleLine()};
  const double frameWidth = window_ ? window_->width() : defaultFrame().width();
  // Padding is taken off both sides, leaving the width the text may fill.
  const double width = frameWidth - 2 * SubtitlePanelHeightPolicy::padding;
  QVariantList lines;
  for (const auto& line :
       SubtitlePanelLines::panelLines(source, showOriginal(), width, pointSize())) {
    lines.append(design::SubtitleRules::toVariant(line));
  }
  // The notice may change with the same lines, so observers always hear of it.
  lines_ = lines;
  emit linesChanged();
}

// Fits the window to its captions around userHeight_, which is not changed here, so a grown panel
// can shrink back. During a user's resize the height is just noted, as resizing the window then
// would work against the pointer.
void SubtitlePanelController::contentHeightChanged(double height) {
  lastContentHeight_ = height;
  if (!window_ || inUserResize_) return;
  SubtitlePanelHeightPolicy policy;
  policy.base = userHeight_;
  policy.current = window_->height();
  policy.content = height;
  policy.metrics = {pointSize(), session_ && session_->subtitleNotice().has_value()};
  const std::optional<double> target = policy.targetHeight(0.5);
  if (!target) return;
  const QRect f = window_->geometry();
  // Rounded up so that a fraction of a pixel is not cut off: 200.2 becomes 201.
  const int h = int(std::ceil(*target));
  // Grows and shrinks at the top edge; the bottom stays.
  placeFrame(QRect(f.x(), f.y() + f.height() - h, f.width(), h));
}

// While set, caption heights do not resize the window and position changes are not saved.
void SubtitlePanelController::beginUserResize() { inUserResize_ = true; }

void SubtitlePanelController::resizeTo(int x, int y, int width, int height) {
  if (!window()) return;
  width = std::max(width, kMinimumWidth);
  height = std::max(height, kMinimumHeight);
  window_->setGeometry(x, y, width, height);
}

void SubtitlePanelController::endUserResize() {
  inUserResize_ = false;
  if (!window_) return;
  // Taken before saving, because saveUserFrame writes userHeight_ and not the window's own height.
  userHeight_ = window_->height();
  saveUserFrame();
}

void SubtitlePanelController::beginUserMove() {
  if (!window_) return;
  drag_ = Drag::move;
  dragChanged_ = false;
  // Screen coordinates, as positions relative to the window would shift while the window follows
  // the pointer.
  dragPointer_ = QCursor::pos(window_->screen());
  dragFrame_ = window_->geometry();
}

void SubtitlePanelController::beginEdgeResize(int edges) {
  if (!window_) return;
  beginUserResize();
  drag_ = Drag::resize;
  dragChanged_ = false;
  dragEdges_ = Qt::Edges(edges);
  dragPointer_ = QCursor::pos(window_->screen());
  dragFrame_ = window_->geometry();
}

void SubtitlePanelController::followPointer() {
  if (!window_ || drag_ == Drag::none) return;
  // The offset counts from the start of the drag, not from the last step, so nothing adds up and
  // an edge stopped at the minimum resumes when the pointer comes back to it.
  const QPoint d = QCursor::pos(window_->screen()) - dragPointer_;
  // Once the frame has changed, a zero offset does count: the pointer is back at its start and the
  // frame must return too.
  if (d.isNull() && !dragChanged_) return;
  dragChanged_ = true;
  // Forgotten so that the moves that follow are taken as the user's, even across a position asked
  // for earlier.
  placedAt_.reset();
  if (drag_ == Drag::move) {
    window_->setPosition(dragFrame_.topLeft() + d);
    return;
  }
  // The edges held follow the pointer; the opposite ones stay.
  const QRect f = dragFrame_;
  int x = f.x(), y = f.y(), w = f.width(), h = f.height();
  if (dragEdges_ & Qt::RightEdge) w = std::max(kMinimumWidth, f.width() + d.x());
  if (dragEdges_ & Qt::BottomEdge) h = std::max(kMinimumHeight, f.height() + d.y());
  // The width is limited first and x derived from it, so the right edge holds. From x 510 and
  // width 900, a pull of 100 to the right gives width 800 and x 610, with both frames ending at
  // 1410. The top edge works the same way.
  if (dragEdges_ & Qt::LeftEdge) {
    w = std::max(kMinimumWidth, f.width() - d.x());
    x = f.x() + f.width() - w;
  }
  if (dragEdges_ & Qt::TopEdge) {
    h = std::max(kMinimumHeight, f.height() - d.y());
    y = f.y() + f.height() - h;
  }
  resizeTo(x, y, w, h);
}

void SubtitlePanelController::endUserDrag() {
  const Drag was = std::exchange(drag_, Drag::none);
  // A press and release in place is no move: the frame, and the first place, stay as they are.
  if (!std::exchange(dragChanged_, false)) {
    // Clears the flag without endUserResize, which would save the frame.
    if (was == Drag::resize) inUserResize_ = false;
    return;
  }
  // Where the user left it is its place, out of a dialog's way or not.
  homeFrame_.reset();
  if (was == Drag::resize) endUserResize();
  if (was == Drag::move) saveUserFrame();
}

void SubtitlePanelController::menuOpened() {
  if (menuOpen_ || !window_) return;
  menuOpen_ = true;
  // Installed on the application so that presses and Escape in its other windows reach closesMenu
  // as well.
  qGuiApp->installEventFilter(this);
  // Refused while another client holds a grab; presses in our own windows still close it.
  window_->setKeyboardGrabEnabled(true);
  window_->setMouseGrabEnabled(true);
}

void SubtitlePanelController::menuClosed() {
  if (!menuOpen_) return;
  menuOpen_ = false;
  // Taken off before the window check, so the filter goes even if the window is already gone.
  qGuiApp->removeEventFilter(this);
  if (!window_) return;
  window_->setKeyboardGrabEnabled(false);
  window_->setMouseGrabEnabled(false);
}

// Returns true for an event that closes the menu, and eventFilter then swallows it, so the same
// press does not also act on what lies under it.
bool SubtitlePanelController::closesMenu(QObject* watched, QEvent* event) {
  if (!menuOpen_ || !window_) return false;
  if (event->type() == QEvent::KeyPress) {
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
  } else if (event->type() == QEvent::MouseButtonPress) {
    // A press inside the panel is the menu's own to judge.
    const auto* press = static_cast<QMouseEvent*>(event);
    // The rectangle is checked besides the window, since under the mouse grab presses made outside
    // the panel are delivered to it with positions beyond its bounds.
    if (watched == window_.data() &&
        QRect(QPoint(), window_->size()).contains(press->position().toPoint()))
      return false;
  } else {
    return false;
  }
  // An application filter also sees events on their way to objects that are not windows; counting
  // just the window's keeps those from asking for the close as well.
  if (!qobject_cast<QWindow*>(watched)) return false;
  emit menuCloseRequested();
  return true;
}

bool SubtitlePanelController::eventFilter(QObject* watched, QEvent* event) {
  if (closesMenu(watched, event)) return true;
  // An expose event is also sent when a window becomes covered or hidden, hence the isExposed()
  // test. hintsApplied_ limits the requests to once per mapping.
  if (watched == window_ && event->type() == QEvent::Expose && !hintsApplied_ &&
      window_->isExposed()) {
    hintsApplied_ = true;
    applyWindowManagerHints();
  }
  return QObject::eventFilter(watched, event);
}

void SubtitlePanelController::applyWindowManagerHints() {
  // Null on a platform other than X11, such as Wayland, where no hints are sent.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !window_) return;
  xcb_connection_t* connection = x11->connection();
  const auto window = xcb_window_t(window_->winId());
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return;
  const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
  constexpr std::uint32_t kAdd = 1;
  // On every desktop, above others, out of the task bar and the pager.
  sendClientMessage(connection, screen->root, window, state, kAdd,
                    atom(connection, "_NET_WM_STATE_STICKY"),
                    atom(connection, "_NET_WM_STATE_ABOVE"));
  // A _NET_WM_STATE message carries at most two properties, so four of them take two messages.
  sendClientMessage(connection, screen->root, window, state, kAdd,
                    atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                    atom(connection, "_NET_WM_STATE_SKIP_PAGER"));
  // The value with all bits set stands for all desktops in this message.
  sendClientMessage(connection, screen->root, window, atom(connection, "_NET_WM_DESKTOP"),
                    0xFFFFFFFFu, 1, 0);
  // xcb buffers requests, and without the flush they could wait until something else is sent.
  xcb_flush(connection);
}

}  // namespace quor
