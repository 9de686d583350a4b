// The conversation view's QML tests: the application's string tables, the real panel model as
// "testPanel", conversations built from plain maps, and the pasteboard.

#include "QuorFeatures/assistant/markdown/assistant_markdown.h"
#include "QuorFeatures/assistant/markdown/assistant_markdown_text.h"
#include "QuorFeatures/assistant/models/conversation_view_messages.h"
#include "tests/features/assistant/assistant_panel_rig.h"
#include "tests/features/assistant/assistant_qml_context.h"
#include "tests/support/qml_test_setup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUuid>

#include <memory>

namespace quor {

// Serves the QML tests as "testSetup" and owns what they share for the whole run. Its invokable
// helpers turn plain maps into the types the conversation view reads, so a test can show any list
// of messages without going through the panel, while "testPanel" offers the real models.
class ConversationSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    shared = std::make_unique<testing::AssistantViewsTestContext>(engine->rootContext());
    engine->rootContext()->setContextProperty(QStringLiteral("testSetup"), this);
    // Made after the shared context, because the rig keeps a reference to its string tables.
    panel = std::make_unique<testing::AssistantPanelRig>(shared->strings);
    engine->rootContext()->setContextProperty(QStringLiteral("testPanel"), panel.get());
  }

  // Takes things down in reverse: the rig still refers to the strings that the shared context
  // owns.
  void cleanupTestCase() {
    panel.reset();
    shared.reset();
  }

 public:
  // Uses the same block parser that the rig gives the panel model, so both routes split a text
  // alike.
  Q_INVOKABLE QVariantList blocks(const QString& text) const {
    return AssistantMarkdownText::viewBlocks(AssistantMarkdown::blocks(text));
  }

  // Rows of a conversation `id` from maps {id, role, text, status, quoteSegment, quoteTime (ms),
  // quoteOriginal}; `streamingID` empty for none. The list is owned by the QML engine.
  Q_INVOKABLE QObject* messages(const QString& id, const QVariantList& maps,
                                const QString& streamingID) const {
    // Left without a parent on purpose of ownership: the engine takes over a returned object only
    // if it has none.
    auto* list = new ConversationViewMessages;
    list->setLocalizer(&shared->strings);
    // Set before the conversation, so the streaming id is already known when the rows arrive;
    // update() keeps the same order.
    list->setStreamingConversationID(streamingID.isEmpty() ? std::nullopt
                                                           : std::optional<QString>(streamingID));
    list->setConversation(conversation(id, maps));
    return list;
  }

  // Changes an existing list in place, so a view bound to it sees the changes rather than a new
  // model. `list` must be an object made by messages().
  Q_INVOKABLE void update(QObject* list, const QString& id, const QVariantList& maps,
                          const QString& streamingID) const {
    auto* messages = qobject_cast<ConversationViewMessages*>(list);
    messages->setStreamingConversationID(
        streamingID.isEmpty() ? std::nullopt : std::optional<QString>(streamingID));
    messages->setConversation(conversation(id, maps));
  }

  Q_INVOKABLE QString pasteboardText() const { return QGuiApplication::clipboard()->text(); }
  // Lets a test put known text there first, so that something left over is not taken for the
  // result of a copy.
  Q_INVOKABLE void setPasteboardText(const QString& text) const {
    QGuiApplication::clipboard()->setText(text);
  }

  // Declared before `panel`, so members destroyed in reverse order also let the rig go first.
  std::unique_ptr<testing::AssistantViewsTestContext> shared;
  std::unique_ptr<testing::AssistantPanelRig> panel;

 private:
  // Fills in only the id and the messages; the other fields keep their defaults. A message map
  // without an id gives an empty id here.
  static StoredConversation conversation(const QString& id, const QVariantList& maps) {
    StoredConversation conversation;
    conversation.id = id;
    for (const QVariant& item : maps) {
      const QVariantMap map = item.toMap();
      StoredMessage message;
      message.id = map.value(QStringLiteral("id")).toString();
      message.role = map.value(QStringLiteral("role")).toString() == QLatin1String("assistant")
                         ? AssistantMessageRecord::Role::assistant
                         : AssistantMessageRecord::Role::user;
      message.text = map.value(QStringLiteral("text")).toString();
      message.status =
          fromString<StoredMessageStatus>(
              map.value(QStringLiteral("status"), QStringLiteral("complete")).toString())
              .value_or(StoredMessageStatus::complete);
      // This key alone decides whether there is a quote: quoteTime or quoteOriginal without it has
      // no effect.
      if (map.contains(QStringLiteral("quoteSegment"))) {
        AssistantFocus focus;
        focus.segmentID = QUuid::fromString(map.value(QStringLiteral("quoteSegment")).toString());
        focus.original = map.value(QStringLiteral("quoteOriginal")).toString();
        // The focus supplies segment and text. The time is then written directly in milliseconds
        // or cleared, so nothing the constructor derived for it remains.
        StoredQuote quote(focus);
        if (map.contains(QStringLiteral("quoteTime")))
          quote.time = map.value(QStringLiteral("quoteTime")).toLongLong();
        else
          quote.time.reset();
        message.quote = quote;
      }
      conversation.messages.append(message);
    }
    return conversation;
  }
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::ConversationSetup)

#include "conversation_qml_setup.moc"
