#pragma once

// Which face of the main window is showing: the workspace or one settings page, and over the
// workspace at most one drawer. One instance lives for the process; every write of an equal
// value is stored silently, so views redraw only on a real change.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

namespace quor {

enum class SettingsPage { general, audio, subtitles, account, assistant };
inline constexpr std::array<SettingsPage, 5> kSettingsPages{
    SettingsPage::general, SettingsPage::audio, SettingsPage::subtitles, SettingsPage::account,
    SettingsPage::assistant};
QString rawValue(SettingsPage page);
// Exact, case-sensitive match of a raw value.
std::optional<SettingsPage> settingsPageFrom(QStringView raw);

// The workspace, or a settings page (`page` set).
struct DesktopRoute {
  std::optional<SettingsPage> page{};

  static DesktopRoute workspace() { return {}; }
  static DesktopRoute settings(SettingsPage page) { return {page}; }
  bool isWorkspace() const { return !page.has_value(); }
  bool operator==(const DesktopRoute&) const = default;
};

enum class DesktopDrawerKind { display, context };

class DesktopNavigation : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  // "workspace" or the settings page's raw value.
  Q_PROPERTY(QString routeName READ routeName NOTIFY routeChanged)
  Q_PROPERTY(bool showsWorkspace READ showsWorkspace NOTIFY routeChanged)
  // "display", "context" or empty; writing an unknown name closes the drawer.
  Q_PROPERTY(QString drawerName READ drawerName WRITE setDrawerName NOTIFY drawerChanged)

 public:
  using LeaveHook = std::function<void()>;

  explicit DesktopNavigation(QObject* parent = nullptr);

  DesktopRoute route() const { return route_; }
  void setRoute(DesktopRoute route);
  std::optional<DesktopDrawerKind> drawer() const { return drawer_; }
  void setDrawer(std::optional<DesktopDrawerKind> drawer);
  const LeaveHook& onLeaveSettings() const { return onLeaveSettings_; }
  // Notifies on every write: closures cannot be compared.
  void setOnLeaveSettings(LeaveHook hook);

  // Shows a settings page; the drawer stays as it is, hidden behind the page.
  void open(SettingsPage page);
  // The bare workspace, without running the leave hook.
  void reset();
  // Leaves the settings pages for the workspace with `openingDrawer` (none closes any drawer);
  // the leave hook runs after both stores, and only when a settings page was left.
  void backToSession(std::optional<DesktopDrawerKind> openingDrawer = std::nullopt);

  // The views' forms of the above.
  QString routeName() const;
  bool showsWorkspace() const { return route_.isWorkspace(); }
  QString drawerName() const;
  void setDrawerName(const QString& name);
  Q_INVOKABLE void openPage(const QString& page);
  Q_INVOKABLE void resetRoute() { reset(); }
  Q_INVOKABLE void backToSessionOpening(const QString& drawer);

 signals:
  void routeChanged();
  void drawerChanged();
  void onLeaveSettingsChanged();

 private:
  DesktopRoute route_{};
  std::optional<DesktopDrawerKind> drawer_{};
  LeaveHook onLeaveSettings_{};
};

}  // namespace quor
