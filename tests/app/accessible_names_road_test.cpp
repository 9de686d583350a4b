// What a screen reader hears on every screen of the main window: the application's container and
// its Main.qml as the entry builds them, on the local stack (tests/app/support/app_road.h), with
// the desktop's accessibility bus up, read through Qt's accessibility interface. Every control
// on sign-in, sign-up, the idle and the live workspace, each settings page, and each dialog,
// sheet, drawer and popover reached from them, has a name of words, none shaped like an
// identifier, and says it is enabled, and showing, exactly when it is drawn so. Every text drawn
// is heard (a dialog's inside the dialog), and every container and dialog is named in words; no
// label is unnamed or an icon glyph, no node is of no role or a sliver of what it holds, a
// picker is a combo box with its value, a control that turns on and off is not a push button and
// says its state, and a password edit gives out nothing typed into it.
// While a dialog, sheet or drawer is open nothing outside it takes a click or a key. A start that
// is signed in leaves the keys on the workspace's first control. The road runs in English,
// chooses Vietnamese on the general page, starts the application again and runs in Vietnamese:
// the names follow the interface language.
//
// Run inside with_keyring.sh, with_pipewire.sh (on the same bus) and with_window_manager.sh, as
// tests/app/CMakeLists.txt does. What was heard goes to heard-<language>.txt in the folder
// QUOR_E2E_OUT names (default: a temporary folder, kept when the test fails).

#include "QuorDesign/components/ice_focus_trap.h"
#include "QuorDesign/text/ice_fonts.h"
#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/app/models/app_model.h"
#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/assistant/models/assistant_panel_model.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/share/models/share_model.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/settings/settings_window_handles.h"
#include "QuorFeatures/workspace/workspace_model.h"
#include "QuorFirebase/firebase_bootstrap.h"
#include "QuorFirebase/identity_client.h"
#include "QuorTranslate/mac_container.h"
#include "QuorTranslate/subtitle_panel_controller.h"
#include "core/config/app_environment.h"
#include "core/secure/keychain_store.h"
#include "tests/app/support/app_road.h"
#include "tests/support/event_loop.h"

#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <utility>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::AppRoad;
using testing::kWindowSystemWait;
using testing::pressKey;
using testing::pumpUntil;
using testing::settleFor;
using testing::within;

constexpr char kMainComponent[] = "qrc:/qt-project.org/imports/QuorTranslate/Main.qml";

// One control as it was heard: where (the screen, and the item's path of identifiers and types
// from the window's content), and its name.
struct Heard {
  QString screen;
  QString path;
  QString name;
};

// A QML type's class name without the number the engine gives it, so that two runs name an item
// alike.
QString typeName(const QObject* object) {
  static const QRegularExpression generated(QStringLiteral("_QML(TYPE)?_\\d+$"));
  return QString::fromLatin1(object->metaObject()->className()).remove(generated);
}

// Roles of controls a user acts on; with the Tab order's stops they are what takes the keyboard.
bool isControlRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
      return true;
    default:
      return false;
  }
}

// The texts the interface's tables give alike in English and Vietnamese ("E-mail").
QSet<QString> textsAlikeInBothLanguages() {
  const auto read = [](const QString& language) {
    QHash<QString, QString> texts;
    const QDir folder(QStringLiteral(":/quor/localization/") + language);
    for (const QString& table : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
      QFile file(folder.filePath(table));
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->isString()) texts.insert(it.key(), it->toString());
      }
    }
    return texts;
  };
  const QHash<QString, QString> english = read(QStringLiteral("en"));
  const QHash<QString, QString> vietnamese = read(QStringLiteral("vi"));
  QSet<QString> alike;
  for (auto it = english.begin(); it != english.end(); ++it) {
    if (vietnamese.value(it.key()) == *it) alike.insert(*it);
  }
  return alike;
}

// The application as its entry builds it: the container, then Main.qml over its models; the
// windows go before the engine, the engine before the container.
class RunningApp {
 public:
  explicit RunningApp(const MacContainer::BuildConfiguration& configuration) {
    KeychainStore::prepare(QString::fromLatin1(kKeychainService), IdentityClient::kSessionKey);
    engine_ = std::make_unique<QQmlApplicationEngine>();
    container_ = std::make_unique<MacContainer>(*engine_, nullptr, configuration);
    MacContainer& c = *container_;
    engine_->setInitialProperties(c.windowProperties());
    engine_->load(QUrl(QString::fromLatin1(kMainComponent)));
    if (engine_->rootObjects().isEmpty()) return;
    window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    if (!window_) return;
    c.setMainWindow(window_);
    c.openMainWindow();
  }

  ~RunningApp() {
    if (container_ && container_->panel()) container_->panel()->destroyWindow();
    engine_.reset();
    container_.reset();
  }

  MacContainer& container() { return *container_; }
  QQuickWindow* window() const { return window_; }

 private:
  std::unique_ptr<QQmlApplicationEngine> engine_;
  std::unique_ptr<MacContainer> container_;
  QQuickWindow* window_ = nullptr;
};

// The screens of one run, driven by the controls' identifiers (their object names) and heard
// through the accessibility interface.
class Road {
 public:
  // With `shots`, each screen heard is also saved there as "<shots><screen>.png".
  Road(QQuickWindow* window, QString shots) : window_(window), shots_(std::move(shots)) {}

  // The first visible item with the identifier, popups and dialogs included.
  QQuickItem* find(const QString& id) const { return find(window_->contentItem(), id); }

  // Waits at most `wanted`, cut to what is left of the test's time.
  bool waitFor(const QString& id, std::chrono::milliseconds wanted = kWindowSystemWait) const {
    return pumpUntil([&] { return find(id) != nullptr; }, within(wanted));
  }

  // A click as the control's own press ends; false when it never showed enabled.
  bool click(const QString& id) {
    QQuickItem* item = nullptr;
    const bool ready = pumpUntil(
        [&] {
          item = find(id);
          return item && item->isEnabled();
        },
        within(kWindowSystemWait));
    if (!ready || !QMetaObject::invokeMethod(item, "clicked")) {
      problems << QStringLiteral("%1: cannot press %2").arg(screen_, id);
      return false;
    }
    settleFor(300ms);
    return true;
  }

  // Hears every control and every text of the screen. `modal` names a control inside the
  // dialog, sheet or drawer the screen shows: nothing outside it may take a click or a key.
  void walk(const QString& screen, const QString& modal = QString()) {
    screen_ = screen;
    settleFor(500ms);
    QHash<QString, int> seen;
    int controls = 0;
    heardTexts_.clear();
    heardInDialog_.clear();
    hear(QAccessible::queryAccessibleInterface(window_), nullptr);
    modal_ = nullptr;
    if (!modal.isEmpty()) {
      modal_ = modalOf(find(modal));
      if (!modal_) problems << QStringLiteral("%1: %2 is in no dialog").arg(screen, modal);
      if (!design::IceFocusTrap::modalOpenOn(window_))
        problems << screen + QStringLiteral(": the window does not know a modal is open");
    }
    inLists_.clear();
    walk(window_->contentItem(), QString(), seen, controls);
    for (auto it = inLists_.cbegin(); it != inLists_.cend(); ++it) {
      const QStringList& names = it.value();
      for (const QString& name : QSet<QString>(names.begin(), names.end())) {
        if (names.count(name) > 1)
          problems << QStringLiteral("%1: %2 controls of one list are all named '%3'")
                          .arg(screen)
                          .arg(names.count(name))
                          .arg(name);
      }
    }
    if (controls == 0) problems << screen + QStringLiteral(": no control takes the keyboard");
    static const QRegularExpression unsafe(QStringLiteral("[^\\w-]+"));
    if (!shots_.isEmpty())
      window_->grabWindow().save(shots_ + QString(screen).replace(unsafe, QStringLiteral("-")) +
                                 QStringLiteral(".png"));
  }

  // Whether the last screen heard said the text, in a name, description or value.
  bool said(const QString& text) const { return saidIn(heardTexts_, normalized(text)); }

  QList<Heard> heard;
  QStringList problems;
  QStringList skipped;

 private:
  static QQuickItem* find(QQuickItem* item, const QString& id) {
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == id) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = find(child, id)) return found;
    }
    return nullptr;
  }

  // Shown and not drawn transparent, whatever it lies in.
  static bool drawn(const QQuickItem* item) {
    if (!item->isVisible()) return false;
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
      if (qFuzzyIsNull(at->opacity())) return false;
    }
    return true;
  }

  static bool isDialogRole(QAccessible::Role role) {
    return role == QAccessible::Dialog || role == QAccessible::AlertMessage;
  }

  static QAccessible::Role roleOf(const QQuickItem* item) {
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(const_cast<QQuickItem*>(item));
    return accessible ? accessible->role() : QAccessible::NoRole;
  }

  // The nearest item around `item` that a screen reader hears as a dialog; else the popup, sheet
  // or drawer it lies in (the item its popup hangs in, or the outermost item under the window's
  // content that holds it but not the rest of the screen).
  QQuickItem* modalOf(QQuickItem* item) const {
    for (QQuickItem* at = item; at; at = at->parentItem()) {
      if (isDialogRole(roleOf(at))) return at;
      if (at->objectName() == u"shareSheet" || at->objectName() == u"desktop.drawer") return at;
      if (at->parentItem() && at->parentItem()->inherits("QQuickOverlay")) return at;
    }
    return nullptr;
  }

  static bool inside(const QQuickItem* item, const QQuickItem* container) {
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
      if (at == container) return true;
    }
    return false;
  }

  // Spaces as one, and without the symbols drawn beside words ("✓ Done"), which a name leaves
  // out.
  static QString normalized(QString text) {
    static const QRegularExpression symbols(QStringLiteral("\\p{S}"));
    return text.replace(QChar(0x00A0), u' ').remove(symbols).simplified();
  }

  // What the accessibility tree says, showing nodes only: every name, description and value,
  // and for each dialog what is said inside it.
  void hear(QAccessibleInterface* node, QSet<QString>* dialog) {
    if (!node || !node->isValid()) return;
    if (node->object() && node->object() != window_ && node->state().invisible) return;
    QSet<QString>* inside = dialog;
    if (isDialogRole(node->role())) {
      auto* item = qobject_cast<QQuickItem*>(node->object());
      inside = &heardInDialog_[item];
      const QString name = node->text(QAccessible::Name).trimmed();
      static const QRegularExpression letters(QStringLiteral("\\p{L}"));
      if (!letters.match(name).hasMatch())
        problems << QStringLiteral("%1: a dialog (%2) has no name")
                        .arg(screen_, item ? typeName(item) : QString());
    }
    if (node->role() == QAccessible::Grouping) {
      static const QRegularExpression identifierShape(QStringLiteral("^\\w+(\\.\\w+)+$"));
      const QString name = node->text(QAccessible::Name).trimmed();
      if (identifierShape.match(name).hasMatch())
        problems
            << QStringLiteral("%1: a container is named by an identifier: '%2'").arg(screen_, name);
      else if (!hasWords(name))
        problems << QStringLiteral("%1: a container (%2) has no name")
                        .arg(screen_, node->object() ? typeName(node->object()) : QString());
    }
    // A text reports where it is drawn: its extent holds its lines.
    if (const auto* text = qobject_cast<const QQuickItem*>(node->object());
        text && text->inherits("QQuickText") && node->role() == QAccessible::StaticText) {
      const int drawn = qFloor(text->property("contentHeight").toReal());
      if (node->rect().height() < drawn)
        problems << QStringLiteral("%1: the text '%2' reports a height of %3 px, drawn %4 px tall")
                        .arg(screen_, node->text(QAccessible::Name).left(40))
                        .arg(node->rect().height())
                        .arg(drawn);
    }
    // Nothing is a sliver that holds more: a node's extent holds what it draws.
    if (auto* item = qobject_cast<QQuickItem*>(node->object());
        item && item->isVisible() && node->role() != QAccessible::Separator) {
      const qreal holds = std::max(item->implicitHeight(), item->childrenRect().bottom());
      if (node->rect().height() < 4 && holds >= 8)
        problems << QStringLiteral(
                        "%1: %2 (%3, role %4, '%5') reports a height of %6 px, holding %7")
                        .arg(screen_, item->objectName(), typeName(item))
                        .arg(node->role())
                        .arg(node->text(QAccessible::Name).left(40))
                        .arg(node->rect().height())
                        .arg(holds);
    }
    // A node says what it is: none is of no role (AT-SPI's "unknown").
    if (node->role() == QAccessible::NoRole && node->object() != window_)
      problems << QStringLiteral("%1: a node (%2 '%3') has no role")
                      .arg(screen_, node->object() ? typeName(node->object()) : QString(),
                           node->text(QAccessible::Name));
    // A label says words: never nothing, never only the glyphs of an icon font.
    if (node->role() == QAccessible::StaticText && !hasWords(node->text(QAccessible::Name)))
      problems << QStringLiteral("%1: a label (%2) is named '%3'")
                      .arg(screen_, node->object() ? typeName(node->object()) : QString(),
                           node->text(QAccessible::Name));
    for (const QAccessible::Text kind :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
      const QString said = normalized(node->text(kind));
      if (said.isEmpty()) continue;
      heardTexts_.insert(said);
      if (inside) inside->insert(said);
    }
    for (int i = 0; i < node->childCount(); ++i) hear(node->child(i), inside);
  }

  // Letters or figures (a version, a time), and no character of an icon font (the private-use
  // area).
  static bool hasWords(const QString& name) {
    static const QRegularExpression letters(QStringLiteral("[\\p{L}\\p{N}]"));
    static const QRegularExpression privateUse(QStringLiteral("\\p{Co}"));
    return letters.match(name).hasMatch() && !privateUse.match(name).hasMatch();
  }

  static bool saidIn(const QSet<QString>& said, const QString& text) {
    return std::any_of(said.begin(), said.end(),
                       [&](const QString& s) { return s.contains(text); });
  }

  // The text a Text item draws, without its markup.
  static QString drawnText(const QQuickItem* item) {
    const QString text = item->property("text").toString();
    const int format = item->property("textFormat").toInt();
    constexpr int plain = 0, rich = 1, automatic = 2, markdown = 3, styled = 4;
    QTextDocument document;
    if (format == markdown) {
      document.setMarkdown(text);
    } else if (format == rich || format == styled ||
               (format == automatic && Qt::mightBeRichText(text))) {
      document.setHtml(text);
    } else {
      (void)plain;
      return normalized(text);
    }
    return normalized(document.toPlainText());
  }

  static bool ignoredByAccessibility(const QQuickItem* item) {
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
      const auto* attached = QQuickAccessibleAttached::attachedProperties(at);
      if (attached && attached->ignored()) return true;
    }
    return false;
  }

  void checkText(QQuickItem* item, const QString& path) {
    if (!drawn(item) || ignoredByAccessibility(item)) return;
    // Behind an open modal a screen reader reads the modal alone.
    if (modal_ && !inside(item, modal_)) return;
    static const QRegularExpression letters(QStringLiteral("\\p{L}"));
    const QString text = drawnText(item);
    if (!letters.match(text).hasMatch()) return;
    // A dialog's text is heard inside the dialog, so that it is read as it opens.
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
      const auto dialog = heardInDialog_.find(at);
      if (dialog == heardInDialog_.end()) continue;
      if (!saidIn(dialog->second, text))
        problems << QStringLiteral("%1: %2: the dialog's text '%3' is not heard in it")
                        .arg(screen_, path, text);
      return;
    }
    if (!saidIn(heardTexts_, text))
      problems << QStringLiteral("%1: %2: the text '%3' is drawn but not heard")
                      .arg(screen_, path, text);
  }

  void walk(QQuickItem* item, const QString& parentPath, QHash<QString, int>& seen, int& controls) {
    if (!item->isVisible()) return;
    const QString step = item->objectName().isEmpty() ? typeName(item) : item->objectName();
    QString path = parentPath.isEmpty() ? step : parentPath + u'/' + step;
    if (const int n = seen[path]++; n > 0) path += u'#' + QString::number(n);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    const bool isControl =
        (item->activeFocusOnTab() || (accessible && isControlRole(accessible->role())) ||
         item->objectName() == u"desktop.row") &&
        !(accessible && accessible->role() == QAccessible::Separator);
    if (isControl) {
      if (item->isEnabled() && drawn(item)) ++controls;
      check(item, accessible, path);
    }
    if (item->inherits("QQuickText")) checkText(item, path);
    for (QQuickItem* child : item->childItems()) walk(child, path, seen, controls);
  }

  void check(QQuickItem* item, QAccessibleInterface* accessible, const QString& path) {
    static const QRegularExpression identifierShape(QStringLiteral("^\\w+(\\.\\w+)+$"));
    static const QRegularExpression letters(QStringLiteral("\\p{L}"));
    const auto fail = [&](const QString& what, const QString& name) {
      problems
          << QStringLiteral("%1: %2 (%3) %4: '%5'").arg(screen_, path, typeName(item), what, name);
    };
    if (!accessible) {
      if (item->isEnabled() && drawn(item)) fail(QStringLiteral("is not accessible"), QString());
      return;
    }
    // A password edit too: a reader says its name, not its description. Qt 6.4 reports a
    // password edit's own name empty whatever it is given, so such an edit is named by the group
    // around it, which AT-SPI gives as its parent and readers say with it.
    QString name = accessible->text(QAccessible::Name).trimmed();
    if (name.isEmpty() && accessible->state().passwordEdit) {
      if (QAccessibleInterface* group = accessible->parent();
          group && group->role() == QAccessible::Grouping)
        name = group->text(QAccessible::Name).trimmed();
    }
    const QAccessible::State state = accessible->state();
    // What is drawn and what is said agree: shown, and dimmed.
    if (!drawn(item)) {
      if (!state.invisible) fail(QStringLiteral("is not drawn but says it is showing"), name);
      return;
    }
    if (state.invisible) fail(QStringLiteral("is drawn but says it is hidden"), name);
    if (state.disabled != !item->isEnabled())
      fail(item->isEnabled() ? QStringLiteral("takes clicks but says it is disabled")
                             : QStringLiteral("is dimmed but says it is enabled"),
           name);
    if (modal_ && item->isEnabled() && !inside(item, modal_) && !inside(modal_, item))
      fail(QStringLiteral("takes clicks behind the open modal"), name);
    heard << Heard{screen_, path, name};
    static const QRegularExpression identifierWord(QStringLiteral("\\b\\w+_\\w+\\b"));
    if (name.isEmpty()) {
      fail(QStringLiteral("has no name"), name);
    } else if (identifierShape.match(name).hasMatch() || name == item->objectName() ||
               identifierWord.match(name).hasMatch()) {
      fail(QStringLiteral("is named by an identifier"), name);
    } else if (!letters.match(name).hasMatch()) {
      fail(QStringLiteral("has no words in its name"), name);
    }
    // A picker is a combo box that says its value; a control that turns on and off says so in
    // its role and its state; a password edit gives out only what it draws.
    if (typeName(item) == u"IceSelect") {
      const QString title = item->property("logic").value<QObject*>()->property("title").toString();
      if (accessible->role() != QAccessible::ComboBox ||
          accessible->text(QAccessible::Value) != title)
        fail(QStringLiteral("is a picker heard as role %1 with the value '%2'")
                 .arg(accessible->role())
                 .arg(accessible->text(QAccessible::Value)),
             name);
    }
    if (state.checkable && accessible->role() == QAccessible::Button)
      fail(QStringLiteral("turns on and off but is heard as a push button"), name);
    if (const QVariant on = item->property("isOn");
        on.isValid() && !on.isNull() && on.toBool() != bool(state.checked))
      fail(QStringLiteral("is %1 but says it is %2")
               .arg(on.toBool() ? QStringLiteral("on") : QStringLiteral("off"),
                    state.checked ? QStringLiteral("checked") : QStringLiteral("unchecked")),
           name);
    if (item->inherits("QQuickTextInput") && item->property("echoMode").toInt() != 0) {
      const QString typed = item->property("text").toString();
      QAccessibleTextInterface* text = accessible->textInterface();
      const QString given = text ? text->text(0, text->characterCount()) : QString();
      if (!typed.isEmpty() &&
          (given.contains(typed) || accessible->text(QAccessible::Value).contains(typed)))
        fail(QStringLiteral("hands out the password typed into it"), name);
    }
    // A slider says the range it moves in.
    if (QAccessibleValueInterface* value = accessible->valueInterface();
        value && accessible->role() == QAccessible::Slider &&
        !(value->minimumValue().toDouble() < value->maximumValue().toDouble()))
      fail(QStringLiteral("says no range (%1 to %2)")
               .arg(value->minimumValue().toString(), value->maximumValue().toString()),
           name);
    // The rows of one list name their controls apart ("Edit Help me answer").
    if (item->isEnabled() && !name.isEmpty()) {
      static const QRegularExpression ordinal(QStringLiteral("#\\d+"));
      inLists_[QString(path).remove(ordinal) + u'|' + QString::number(accessible->role())] << name;
    }
  }

  QQuickWindow* window_;
  QString shots_;
  QString screen_;
  QQuickItem* modal_ = nullptr;
  QSet<QString> heardTexts_;
  std::map<const QQuickItem*, QSet<QString>> heardInDialog_;
  // The names of the controls in each place of the screen that repeats (a list's rows).
  QHash<QString, QStringList> inLists_;
};

class AccessibleNamesRoad : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef QUOR_ROAD_TIMEOUT
    testing::startRoadClock(std::chrono::seconds(QUOR_ROAD_TIMEOUT));
#endif
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run through with_window_manager.sh";
    ASSERT_TRUE(temporary.isValid());
    out = qEnvironmentVariable("QUOR_E2E_OUT", temporary.path());
    std::printf("heard names and logs: %s\n", qPrintable(out));
    std::fflush(stdout);
    QApplication::setApplicationName(QStringLiteral("QuorTranslate"));
    QApplication::setOrganizationDomain(QStringLiteral("quortech.io"));
    QApplication::setDesktopFileName(QStringLiteral("io.quortech.translate"));
    QApplication::setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    design::IceFonts::ensureLoaded();
    // The desktop's accessibility bus, as a screen reader's session has it: Qt's bridge comes up
    // once the bus is there (QT_LINUX_ACCESSIBILITY_ALWAYS_ON stands in for the reader).
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 20000);
    ASSERT_TRUE(pumpUntil([] { return QAccessible::isActive(); }, 30s))
        << "the accessibility bridge did not come up";
    road = std::make_unique<AppRoad>(AppRoad::Programs{QString(), QStringLiteral(QUOR_E2E_STACK),
                                                       QStringLiteral(QUOR_E2E_FIREBASE)},
                                     out);
  }

  void TearDown() override {
    road.reset();
    FirebaseApp::resetForTesting();
    if (HasFailure() && qEnvironmentVariableIsEmpty("QUOR_E2E_OUT")) temporary.setAutoRemove(false);
  }

  // Every screen in the interface language of this start; ends signed out.
  void visitEveryScreen(RunningApp& running, Road& screens, bool chooseVietnamese, bool signOut) {
    MacContainer& c = running.container();
    DesktopNavigation* navigation = c.navigation();

    ASSERT_TRUE(pumpUntil([&] { return c.app()->routeName() == u"signedOut"; }, 60s))
        << c.app()->routeName().toStdString();
    ASSERT_TRUE(screens.waitFor(QStringLiteral("login.submit")));
    screens.walk(QStringLiteral("sign-in"));
    if (QQuickItem* password = screens.find(QStringLiteral("login.password"))) {
      password->setProperty("text", QStringLiteral("probe-Secret-42"));
      screens.walk(QStringLiteral("sign-in with a password typed"));
      password->setProperty("text", QString());
    }
    // Sign-up, and the address check a new account waits on.
    const QString verifySignOut = QStringLiteral("desktop.verify.signOut");
    if (screens.click(QStringLiteral("login.toSignUp")) &&
        screens.waitFor(QStringLiteral("signup.submit"))) {
      screens.walk(QStringLiteral("sign-up"));
      const QString address = QStringLiteral("names-%1@example.com").arg(c.localizer().language());
      const QList<std::pair<QString, QString>> fields{
          {QStringLiteral("signup.name"), QStringLiteral("Road")},
          {QStringLiteral("signup.email"), address},
          {QStringLiteral("signup.password"), QStringLiteral("secret12")},
          {QStringLiteral("signup.confirm"), QStringLiteral("secret12")}};
      for (const auto& [id, text] : fields) {
        if (QQuickItem* field = screens.find(id)) field->setProperty("text", text);
      }
      // The sign-up ends in the address check or in an error; on a loaded machine its requests
      // to the identity service take their time, so the wait is for its end, not for a while.
      AuthModel* auth = c.auth();
      const bool submitted = screens.click(QStringLiteral("signup.submit"));
      if (submitted)
        pumpUntil([&] { return !auth->isBusy() || screens.find(verifySignOut) != nullptr; },
                  within(kWindowSystemWait));
      if (submitted && screens.find(verifySignOut)) {
        screens.walk(QStringLiteral("verify e-mail"));
        screens.click(verifySignOut);
      } else {
        screens.problems << QStringLiteral("the sign-up did not lead to the address check: ") +
                                auth->errorMessageText();
        // Still on the sign-up page: back to the sign-in page by its own link.
        screens.click(QStringLiteral("signup.toLogin"));
      }
    }

    // Signed in through the sign-in screen's own fields and button.
    ASSERT_TRUE(screens.waitFor(QStringLiteral("login.email")))
        << c.app()->routeName().toStdString() << '\n'
        << screens.problems.join(u'\n').toStdString();
    screens.find(QStringLiteral("login.email"))->setProperty("text", road->demoEmail());
    screens.find(QStringLiteral("login.password"))->setProperty("text", road->demoPassword());
    ASSERT_TRUE(screens.click(QStringLiteral("login.submit")));
    ASSERT_TRUE(pumpUntil([&] { return c.app()->routeName() == u"ready"; }, 60s))
        << c.app()->routeName().toStdString();
    // A first start asks to install the virtual microphone.
    if (screens.waitFor(QStringLiteral("desktop.prompt.virtualMic.later"), 5s)) {
      screens.walk(QStringLiteral("virtual microphone prompt"),
                   QStringLiteral("desktop.prompt.virtualMic.later"));
      screens.click(QStringLiteral("desktop.prompt.virtualMic.later"));
    }
    screens.walk(QStringLiteral("idle workspace"));
    // The language bar names the languages in the interface language.
    for (const QString& id :
         {QStringLiteral("desktop.lang.source"), QStringLiteral("desktop.lang.target")}) {
      if (QQuickItem* select = screens.find(id)) {
        const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(select);
        if (accessible) languageBar.append(accessible->text(QAccessible::Description));
      }
    }
    // The window's menu, with its dimmed entries.
    if (QQuickItem* bar = screens.find(QStringLiteral("mainMenuBar"))) {
      QMetaObject::invokeMethod(bar, "toggle", Q_ARG(QVariant, true));
      if (screens.waitFor(QStringLiteral("settingsCommand"))) {
        screens.walk(QStringLiteral("window menu"));
      } else {
        screens.problems << QStringLiteral("the window menu did not open");
      }
      QMetaObject::invokeMethod(bar, "toggle", Q_ARG(QVariant, false));
    }

    navigation->setDrawerName(QStringLiteral("display"));
    if (screens.waitFor(QStringLiteral("desktop.display.done"))) {
      screens.walk(QStringLiteral("display drawer"), QStringLiteral("desktop.display.done"));
    } else {
      screens.problems << QStringLiteral("the display drawer did not open");
    }
    navigation->setDrawerName(QString());
    navigation->setDrawerName(QStringLiteral("context"));
    if (screens.waitFor(QStringLiteral("desktop.context.apply"), 5s)) {
      screens.walk(QStringLiteral("context drawer"), QStringLiteral("desktop.context.apply"));
    } else {
      screens.skipped << QStringLiteral("context drawer (it did not open)");
    }
    navigation->setDrawerName(QString());

    if (screens.click(QStringLiteral("desktop.dock.interpreter")) &&
        screens.waitFor(QStringLiteral("desktop.interpreter.popover"))) {
      screens.walk(QStringLiteral("interpreter popover"));
    }
    c.interpreter()->setProperty("isConfigPresented", false);

    if (screens.find(QStringLiteral("desktop.rail.expand"))) {
      screens.click(QStringLiteral("desktop.rail.expand"));
      screens.walk(QStringLiteral("assistant column"));
    }

    // The settings pages, and what each opens.
    for (const SettingsPage page : kSettingsPages) {
      navigation->openPage(rawValue(page));
      ASSERT_TRUE(screens.waitFor(QStringLiteral("desktop.settings.back")));
      const QString name = QStringLiteral("settings: ") + rawValue(page);
      screens.walk(name);
      switch (page) {
        case SettingsPage::general:
          if (screens.click(QStringLiteral("desktop.general.guide")) &&
              screens.waitFor(QStringLiteral("desktop.guide.done"))) {
            screens.walk(QStringLiteral("guide"), QStringLiteral("desktop.guide.done"));
            screens.click(QStringLiteral("desktop.guide.done"));
          }
          if (screens.click(QStringLiteral("desktop.changelogRow")) &&
              screens.waitFor(QStringLiteral("desktop.changelogClose"))) {
            screens.walk(QStringLiteral("changelog"), QStringLiteral("desktop.changelogClose"));
            screens.click(QStringLiteral("desktop.changelogClose"));
          }
          break;
        case SettingsPage::account:
          if (screens.click(QStringLiteral("desktop.account.delete")) &&
              screens.waitFor(QStringLiteral("deleteAccount.cancel"))) {
            screens.walk(QStringLiteral("account deletion sheet"),
                         QStringLiteral("deleteAccount.cancel"));
            screens.click(QStringLiteral("deleteAccount.cancel"));
          }
          break;
        case SettingsPage::assistant:
          if (screens.click(QStringLiteral("desktop.ai.add")) &&
              screens.waitFor(QStringLiteral("desktop.ai.editor.save"))) {
            screens.walk(QStringLiteral("fast action editor"),
                         QStringLiteral("desktop.ai.editor.save"));
          }
          // Leaving the page closes its sheets.
          navigation->openPage(QStringLiteral("general"));
          navigation->openPage(QStringLiteral("assistant"));
          if (screens.click(QStringLiteral("desktop.ai.library")) &&
              screens.waitFor(QStringLiteral("desktop.ai.library.close"))) {
            screens.waitFor(QStringLiteral("desktop.ai.library.add"));
            screens.walk(QStringLiteral("action library"),
                         QStringLiteral("desktop.ai.library.close"));
            screens.click(QStringLiteral("desktop.ai.library.close"));
          }
          if (screens.click(QStringLiteral("desktop.ai.restore")) &&
              screens.waitFor(QStringLiteral("dialog.cancel"))) {
            screens.walk(QStringLiteral("restore confirmation"), QStringLiteral("dialog.cancel"));
            // The window's keys do not reach behind it: neither its menu nor the settings.
            pressKey(QStringLiteral("F10"));
            pressKey(QStringLiteral("ctrl+comma"));
            if (screens.find(QStringLiteral("appMenuCard")))
              screens.problems << QStringLiteral("F10 opened the window menu over a dialog");
            if (!screens.find(QStringLiteral("dialog.cancel")))
              screens.problems << QStringLiteral("a key behind the dialog closed it");
            screens.click(QStringLiteral("dialog.cancel"));
            // Without the dialog the same key opens the menu: the keys did reach the window.
            settleFor(300ms);
            pressKey(QStringLiteral("F10"));
            if (!screens.waitFor(QStringLiteral("appMenuCard"), 5s))
              screens.problems << QStringLiteral("F10 did not open the window menu");
            pressKey(QStringLiteral("Escape"));
          }
          break;
        default:
          break;
      }
    }
    navigation->reset();

    // A live session with speech in the transcript, and its share sheet.
    ASSERT_TRUE(screens.click(QStringLiteral("desktop.dock.start")));
    ASSERT_TRUE(pumpUntil([&] { return c.session()->state().is<SessionState::Live>(); }, 60s))
        << c.session()->state().logName().toStdString();
    road->playSpeech();
    const bool spoken = screens.waitFor(QStringLiteral("desktop.row"), 60s);
    EXPECT_TRUE(spoken) << "no transcript row showed";
    screens.walk(QStringLiteral("live workspace"));
    road->stopSpeech();
    if (!c.share()) {
      screens.skipped << QStringLiteral("share sheet (this build shares nothing)");
    } else if (screens.click(QStringLiteral("desktop.dock.share")) &&
               screens.waitFor(QStringLiteral("share.close"), 30s)) {
      screens.walk(QStringLiteral("share sheet"), QStringLiteral("share.close"));
      if (screens.click(QStringLiteral("share.languages.add")) &&
          screens.waitFor(QStringLiteral("languages.search"))) {
        screens.walk(QStringLiteral("share language picker"));
        pressKey(QStringLiteral("Escape"));
      }
      c.share()->setProperty("isSheetPresented", false);
    }
    screens.click(QStringLiteral("desktop.dock.stop"));
    pumpUntil([&] { return !c.session()->isRunning(); }, 30s);

    if (chooseVietnamese) {
      navigation->openPage(QStringLiteral("general"));
      ASSERT_TRUE(screens.waitFor(QStringLiteral("desktop.general.language")));
      QMetaObject::invokeMethod(screens.find(QStringLiteral("desktop.general.language")),
                                "selected", Q_ARG(QString, QStringLiteral("vi")));
      if (screens.waitFor(QStringLiteral("desktop.restart.later"))) {
        screens.walk(QStringLiteral("restart prompt"), QStringLiteral("desktop.restart.later"));
        screens.click(QStringLiteral("desktop.restart.later"));
      } else {
        screens.problems << QStringLiteral("choosing a language asked for no restart");
      }
    }

    // A deletion asked for and taken back: the screen that waits for it.
    navigation->openPage(QStringLiteral("account"));
    if (screens.click(QStringLiteral("desktop.account.delete")) &&
        screens.waitFor(QStringLiteral("deleteAccount.field"))) {
      screens.find(QStringLiteral("deleteAccount.field"))
          ->setProperty("text", c.localizer().text(QStringLiteral("account.delete.keyword")));
      if (screens.click(QStringLiteral("deleteAccount.confirm")) &&
          screens.waitFor(QStringLiteral("pendingDeletion.cancel"), 30s)) {
        screens.walk(QStringLiteral("pending deletion"));
        screens.click(QStringLiteral("pendingDeletion.cancel"));
        EXPECT_TRUE(pumpUntil([&] { return c.app()->routeName() == u"ready"; }, 30s))
            << c.app()->routeName().toStdString();
      } else {
        screens.problems << QStringLiteral("the deletion did not lead to its waiting screen");
      }
    }

    if (signOut) signOutOf(running, screens);
  }

  void signOutOf(RunningApp& running, Road& screens) {
    MacContainer& c = running.container();
    c.navigation()->openPage(QStringLiteral("account"));
    ASSERT_TRUE(screens.click(QStringLiteral("desktop.account.signOut")));
    ASSERT_TRUE(pumpUntil([&] { return c.app()->routeName() == u"signedOut"; }, 30s));
  }

  // Started signed in, the workspace's first control has the keys, as a screen reader hears.
  void checkKeysAtASignedInStart(RunningApp& running, Road& screens) {
    MacContainer& c = running.container();
    ASSERT_TRUE(pumpUntil([&] { return c.app()->routeName() == u"ready"; }, 60s))
        << c.app()->routeName().toStdString();
    if (screens.waitFor(QStringLiteral("desktop.prompt.virtualMic.later"), 5s))
      screens.click(QStringLiteral("desktop.prompt.virtualMic.later"));
    ASSERT_TRUE(screens.waitFor(QStringLiteral("workingLayer")));
    QQuickItem* first = screens.find(QStringLiteral("workingLayer"))->nextItemInFocusChain(true);
    QQuickItem* focused = nullptr;
    pumpUntil(
        [&] {
          focused = running.window()->activeFocusItem();
          return focused == first;
        },
        10s);
    QAccessibleInterface* heard =
        focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    if (focused != first || !heard || !heard->state().focused)
      screens.problems << QStringLiteral("a signed-in start leaves the keys on %1, not on %2")
                              .arg(focused ? typeName(focused) + u' ' + focused->objectName()
                                           : QStringLiteral("nothing"),
                                   first ? first->objectName() : QString());
    screens.walk(QStringLiteral("workspace at a signed-in start"));
  }

  void save(const QString& language, const Road& screens) const {
    QFile file(road->file(QStringLiteral("heard-%1.txt").arg(language)));
    if (!file.open(QIODevice::WriteOnly)) return;
    for (const Heard& h : screens.heard)
      file.write(QStringLiteral("%1 | %2 | %3\n").arg(h.screen, h.path, h.name).toUtf8());
  }

  // The container's configuration for the stack the road started.
  void configure(MacContainer::BuildConfiguration& configuration) const {
    const QString folder = road->writeConfiguration();
    ASSERT_FALSE(folder.isEmpty());
    QFile info(QDir(folder).filePath(QStringLiteral("Info.json")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    configuration.infoOverrides = infoDictionaryFromJson(info.readAll());
    configuration.identityFolder = folder;
  }

  QTemporaryDir temporary;
  QString out;
  std::unique_ptr<AppRoad> road;
  // What the language bar's two selects show, in the run's interface language.
  QStringList languageBar;
};

TEST_F(AccessibleNamesRoad, EveryControlOnEveryScreenIsNamedInWordsOfTheInterfaceLanguage) {
  ASSERT_EQ(road->startStack(), QString());
  ASSERT_EQ(road->prepareSpeech(), QString());
  MacContainer::BuildConfiguration configuration;
  ASSERT_NO_FATAL_FAILURE(configure(configuration));
  // Sharing on, so that the live session's share sheet is there; its links lead nowhere.
  configuration.infoOverrides.insert(QStringLiteral("QUOR_SHARE_JOIN_BASE_URL"),
                                     QStringLiteral("https://join.invalid/"));
  const QSet<QString> alike = textsAlikeInBothLanguages();
  ASSERT_FALSE(alike.isEmpty()) << "no interface tables in the resources";

  QHash<QString, QString> english;
  QStringList englishLanguageBar;
  QStringList problems;
  QStringList skipped;
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("vi")}) {
    SCOPED_TRACE(language.toStdString());
    RunningApp running(configuration);
    ASSERT_NE(running.window(), nullptr);
    ASSERT_EQ(running.container().localizer().language(), language);
    Road screens(running.window(), road->file(language + u'-'));
    languageBar.clear();
    // The English run leaves the account signed in; the next start is in Vietnamese, signed in.
    if (language == u"vi") {
      checkKeysAtASignedInStart(running, screens);
      signOutOf(running, screens);
    }
    visitEveryScreen(running, screens, language == u"en", language == u"vi");
    save(language, screens);
    for (const QString& problem : std::as_const(screens.problems))
      problems << language + QStringLiteral(": ") + problem;
    skipped << screens.skipped;
    if (language == u"en") {
      for (const Heard& h : std::as_const(screens.heard))
        english.insert(h.screen + u'|' + h.path, h.name);
      englishLanguageBar = languageBar;
      continue;
    }
    // The target is a language of its own (the source may be automatic detection, a text of the
    // tables): its name is another one in Vietnamese.
    EXPECT_EQ(languageBar.size(), 2);
    EXPECT_EQ(englishLanguageBar.size(), 2);
    if (languageBar.size() == 2 && englishLanguageBar.size() == 2) {
      EXPECT_NE(languageBar.back(), englishLanguageBar.back())
          << "the language bar names the target in English: " << languageBar.back().toStdString();
    }
    // The same control in the other language: its name is another one, unless both languages'
    // tables give it alike. Controls of one screen told apart in English are told apart here too.
    int compared = 0;
    QHash<QString, QSet<QString>> englishFor;
    for (const Heard& h : std::as_const(screens.heard)) {
      const auto before = english.constFind(h.screen + u'|' + h.path);
      if (before == english.constEnd()) continue;
      ++compared;
      if (*before == h.name && !alike.contains(h.name))
        problems << QStringLiteral("the same in both languages: %1: %2: '%3'")
                        .arg(h.screen, h.path, h.name);
      englishFor[h.screen + QStringLiteral(": '") + h.name + u'\''].insert(*before);
    }
    for (auto it = englishFor.cbegin(); it != englishFor.cend(); ++it) {
      if (it->size() > 1)
        problems << QStringLiteral("one name for controls of other names in English: %1 (%2)")
                        .arg(it.key(), QStringList(it->cbegin(), it->cend()).join(u'/'));
    }
    EXPECT_GT(compared, 50) << "few controls were heard in both languages";
  }
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
  if (!skipped.isEmpty())
    std::printf("skipped: %s\n", qPrintable(skipped.join(QStringLiteral(", "))));
}

// The screens that block the application: a screen reader hears what they say (their title,
// body and the server's message) and Tab reaches their control.
TEST_F(AccessibleNamesRoad, TheBlockingScreensAreHeard) {
  const QList<std::pair<QString, QStringList>> cases{
      {QStringLiteral("blocked by the kill switch"),
       {QStringLiteral("--kill-switch"), QStringLiteral("Paused for planned maintenance.")}},
      {QStringLiteral("update required"),
       {QStringLiteral("--minimum-version"), QStringLiteral("999.0")}},
  };
  QStringList problems;
  for (const auto& [screen, switches] : cases) {
    SCOPED_TRACE(screen.toStdString());
    road = std::make_unique<AppRoad>(AppRoad::Programs{QString(), QStringLiteral(QUOR_E2E_STACK),
                                                       QStringLiteral(QUOR_E2E_FIREBASE)},
                                     out);
    ASSERT_EQ(road->startStack(switches), QString());
    MacContainer::BuildConfiguration configuration;
    ASSERT_NO_FATAL_FAILURE(configure(configuration));
    RunningApp running(configuration);
    ASSERT_NE(running.window(), nullptr);
    ASSERT_TRUE(
        pumpUntil([&] { return running.container().app()->routeName() == u"blocked"; }, 60s))
        << running.container().app()->routeName().toStdString();
    Road screens(running.window(), road->file(running.container().localizer().language() + u'-'));
    screens.walk(screen);
    if (switches.constFirst() == u"--kill-switch" && !screens.said(switches.constLast()))
      problems << screen + QStringLiteral(": the server's message is not heard");
    for (const QString& problem : std::as_const(screens.problems)) problems << problem;
  }
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

}  // namespace
}  // namespace quor
