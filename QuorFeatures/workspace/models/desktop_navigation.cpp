/*
 * Holds the window's route and drawer and translates both to and from the names the views use. The
 * other methods change them through `setRoute` and `setDrawer`, which store before they emit, so a
 * directly connected slot reads the new value. The string forms resolve a name first and then call
 * the typed ones.
 */
#include "desktop_navigation.h"

namespace quor {

namespace {
struct PageName {
  SettingsPage page;
  QStringView raw;
};
// Searched in both directions by `rawValue` and `settingsPageFrom`, which keeps them inverse. A
// page without an entry would get an empty name and could not be opened by name.
constexpr std::array<PageName, 5> kPageNames{{{SettingsPage::general, u"general"},
                                              {SettingsPage::audio, u"audio"},
                                              {SettingsPage::subtitles, u"subtitles"},
                                              {SettingsPage::account, u"account"},
                                              {SettingsPage::assistant, u"assistant"}}};
}  // namespace

QString rawValue(SettingsPage page) {
  for (const auto& entry : kPageNames) {
    if (entry.page == page) return entry.raw.toString();
  }
  return {};
}

std::optional<SettingsPage> settingsPageFrom(QStringView raw) {
  for (const auto& entry : kPageNames) {
    if (entry.raw == raw) return entry.page;
  }
  return std::nullopt;
}

DesktopNavigation::DesktopNavigation(QObject* parent) : QObject(parent) {}

void DesktopNavigation::setRoute(DesktopRoute route) {
  if (route_ == route) return;
  route_ = route;
  emit routeChanged();
}

void DesktopNavigation::setDrawer(std::optional<DesktopDrawerKind> drawer) {
  if (drawer_ == drawer) return;
  drawer_ = drawer;
  emit drawerChanged();
}

void DesktopNavigation::setOnLeaveSettings(LeaveHook hook) {
  onLeaveSettings_ = std::move(hook);
  emit onLeaveSettingsChanged();
}

void DesktopNavigation::open(SettingsPage page) { setRoute(DesktopRoute::settings(page)); }

// The route is stored and announced before the drawer, so a `routeChanged` slot can still see the
// old drawer.
void DesktopNavigation::reset() {
  setRoute(DesktopRoute::workspace());
  setDrawer(std::nullopt);
}

void DesktopNavigation::backToSession(std::optional<DesktopDrawerKind> openingDrawer) {
  // Must be read before `setRoute`, after which the route is always the workspace and the hook
  // would not run.
  const bool leftSettings = !route_.isWorkspace();
  setRoute(DesktopRoute::workspace());
  setDrawer(openingDrawer);
  if (leftSettings && onLeaveSettings_) {
    // A copy: the hook may replace itself.
    const LeaveHook hook = onLeaveSettings_;
    hook();
  }
}

namespace {
std::optional<DesktopDrawerKind> drawerFrom(const QString& name) {
  if (name == u"display") return DesktopDrawerKind::display;
  if (name == u"context") return DesktopDrawerKind::context;
  return std::nullopt;
}
}  // namespace

QString DesktopNavigation::routeName() const {
  return route_.page ? rawValue(*route_.page) : QStringLiteral("workspace");
}

QString DesktopNavigation::drawerName() const {
  if (!drawer_) return {};
  return *drawer_ == DesktopDrawerKind::display ? QStringLiteral("display")
                                                : QStringLiteral("context");
}

void DesktopNavigation::setDrawerName(const QString& name) { setDrawer(drawerFrom(name)); }

// An unknown name leaves the route as it is. "workspace" is not a page name, so it does nothing
// here either.
void DesktopNavigation::openPage(const QString& page) {
  if (const auto found = settingsPageFrom(page)) open(*found);
}

// An empty or unknown drawer name still returns to the workspace, with no drawer open.
void DesktopNavigation::backToSessionOpening(const QString& drawer) {
  backToSession(drawerFrom(drawer));
}

}  // namespace quor
