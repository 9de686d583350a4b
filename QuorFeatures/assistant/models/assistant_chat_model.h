#pragma once

// The assistant chat: the conversation on screen, the signed-in account's stored conversations,
// the composer's draft and photo tray, the one reply that may be streaming and the last failure
// to show. A question goes out through send() (or retry()): its photos are settled, the turn is
// built and recorded as a question and an empty answer, the reply channel is subscribed, the
// request is posted and, once accepted, the answer grows from the reply stream's events until
// it is complete, fails, times out (120 s of silence) or is stopped; then the conversation is
// stored. The model follows sign-in changes itself.
//
//   AssistantChatModel chat(std::move(services));
//   auto starting = chat.start();     // once; loads the signed-in account's conversations
//   chat.setDraft(u"What did she say?"_s);
//   auto sending = chat.send(focus);  // returns once the question is accepted or failed
//
// Main thread only. Observed values notify only when they change. Every wait is followed by a
// check that the model still exists and that its turn is still current (same account
// generation, same active request); stale work stops without a trace.

#include "QuorFeatures/assistant/assistant_clock.h"
#include "QuorFeatures/assistant/models/assistant_send_plan.h"
#include "QuorFeatures/assistant/photos/assistant_attachments.h"
#include "QuorFeatures/assistant/photos/assistant_image_preparer.h"
#include "QuorFeatures/assistant/rules/assistant_failures.h"
#include "QuorFeatures/assistant/store/conversation_store.h"

#include "api/api_client.h"
#include "api/endpoints/conversation.h"
#include "core/assistant/assistant_stream.h"
#include "core/assistant/assistant_types.h"
#include "core/assistant/image_plan.h"
#include "core/assistant/stored_conversation.h"
#include "core/async/task.h"
#include "core/auth/auth_providing.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quor {

class Localizer;
class SettingsStore;

class AssistantChatModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
  Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
  // [{id, title, kind ("chat" or "meeting"), createdAt, updatedAt, messageCount}]; times in
  // milliseconds since 1970.
  Q_PROPERTY(QVariantList listedConversations READ listedConversationsValue NOTIFY
                 listedConversationsChanged)
  // {id, title, messageCount, lastTextLength}: what the panel's scrolling and intro follow.
  Q_PROPERTY(QVariantMap current READ currentValue NOTIFY currentChanged)
  // Empty while no answer streams.
  Q_PROPERTY(QString streamingConversationID READ streamingConversationIDValue NOTIFY
                 streamingConversationIDChanged)
  Q_PROPERTY(QStringList unsavedConversationIDs READ unsavedConversationIDsValue NOTIFY
                 unsavedConversationIDsChanged)
  // Empty when no model is named.
  Q_PROPERTY(QString modelChoice READ modelChoiceValue NOTIFY modelChoiceChanged)
  Q_PROPERTY(QStringList availableModels READ availableModels NOTIFY modelChoiceChanged)

 public:
  // How long a streaming reply may stay silent.
  static constexpr std::chrono::seconds watchdog{120};
  // Time given to the reply channel before each question.
  static constexpr std::chrono::seconds subscribeTimeout{15};
  // The question taken from the draft is cut to this many UTF-16 units.
  static constexpr qsizetype draftLimit = 32'000;
  static constexpr qsizetype timeZoneLimit = 64;

  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  using PrepareImage = std::function<QCoro::Task<AssistantImagePreparer::Result>(QByteArray)>;

  struct Services {
    APIClient api;
    // Absent: nobody can be signed in.
    std::shared_ptr<AuthProviding> auth;
    std::shared_ptr<AssistantStreaming> stream;
    std::shared_ptr<ConversationStore> store;
    // Required: the photo tray reads its consent there.
    SettingsStore* settings = nullptr;
    // The live transcript lines offered to a chat question.
    std::function<QList<AssistantContextLine>()> transcriptLines;
    // The lines of one meeting run; none when the run is not known.
    std::function<std::optional<QList<AssistantContextLine>>(const QString& runId)> meetingLines;
    // The interface language code.
    std::function<QString()> uiLanguage;
    AssistantClock clock;
    WallClock now;
    PrepareImage prepareImage;
    // One line of the "assistant" log.
    std::function<void(const QString&)> log;
    // The texts of meeting chat titles.
    const Localizer* strings = nullptr;
    // The models the build offers, used while the settings name none.
    QStringList models{};
  };

  // The photos a request may carry, as the planner sees them.
  struct SendGallery {
    QList<AssistantImageCandidate> current;
    QList<AssistantImageHistoryEntry> history;

    // The question's candidates, then those of every history entry.
    QList<AssistantImageCandidate> allImages() const;
    // Every candidate with the local id, in the question and in the history, takes the values.
    void update(const QString& localId, const std::optional<QString>& remoteId,
                std::optional<std::int64_t> remoteExpiresAt, bool hasLocalFile);
    bool hasCurrent(const QString& localId) const;

    bool operator==(const SendGallery&) const = default;
  };

  struct ImagesOutcome {
    struct Ready {
      AssistantImagePlan plan;
      QHash<QString, QString> remoteIds;
      SendGallery gallery;
    };
    struct AccountFailed {
      APIError error;
    };
    // A photo of the question itself cannot be sent.
    struct CannotSend {};
    struct AccountChanged {};
    std::variant<Ready, AccountFailed, CannotSend, AccountChanged> value;
  };

  struct ReuploadOutcome {
    struct Ready {
      QHash<QString, QString> remoteIds;
    };
    struct AccountFailed {
      APIError error;
    };
    struct Failed {};
    struct AccountChanged {};
    std::variant<Ready, AccountFailed, Failed, AccountChanged> value;
  };

  struct ImageUploadOutcome {
    struct Uploaded {
      QString remoteId;
      std::int64_t expiresAt = 0;
    };
    struct Failed {
      AssistantImageFailure reason;
    };
    struct AccountFailed {
      APIError error;
    };
    // No JPEG of the photo is left, in the tray or in the store.
    struct FileGone {};
    struct AccountChanged {};
    std::variant<Uploaded, Failed, AccountFailed, FileGone, AccountChanged> value;
  };

  explicit AssistantChatModel(Services services, QObject* parent = nullptr);
  ~AssistantChatModel() override;

  // Observed.
  const QList<ConversationSummary>& conversations() const { return conversations_; }
  const StoredConversation& current() const { return current_; }
  // While currentChanged is being told: only the text of current()'s last message changed (a
  // piece of the answer). Observers may then look at that message alone.
  bool currentAnswerGrew() const { return currentAnswerGrew_; }
  const std::optional<QString>& streamingConversationID() const { return streamingConversationID_; }
  const std::optional<AssistantChatFailure>& lastFailure() const { return lastFailure_; }
  const QSet<QString>& unsavedConversationIDs() const { return unsavedConversationIDs_; }
  const QString& draft() const { return draft_; }
  void setDraft(const QString& draft);
  const QSet<QString>& pendingPhotoIds() const { return pendingPhotoIds_; }

  AssistantAttachments& attachments() { return *attachments_; }
  ConversationStore& conversationStore() { return *store_; }

  // No reply streams, no question is in flight, and somebody is signed in.
  bool canSend() const;
  // canSend, every tray photo uploaded, and a draft that is not blank or at least one photo.
  bool canSendDraft() const;
  // The streaming and the current conversation when the store does not list them yet (the
  // current one only once it has a message), then the stored ones.
  QList<ConversationSummary> listedConversations() const;
  // The model the next question names.
  std::optional<QString> modelChoice() const;
  // The models the picker offers: those the settings keep, else those the build names.
  QStringList availableModels() const;

  // For views.
  QVariantList listedConversationsValue() const;
  QVariantMap currentValue() const;
  QString streamingConversationIDValue() const {
    return streamingConversationID_.value_or(QString());
  }
  QStringList unsavedConversationIDsValue() const;
  QString modelChoiceValue() const { return modelChoice().value_or(QString()); }
  static QVariantMap summaryValue(const ConversationSummary& summary);

  // Once: starts following the reply stream, loads the signed-in account, follows sign-in.
  QCoro::Task<void> start();
  QCoro::Task<void> open(QString id);
  void newConversation();
  QCoro::Task<void> deleteConversation(QString id);
  QCoro::Task<void> deleteAll();
  QCoro::Task<void> openMeetingChat(QString runId);
  void endMeetingRun(const QString& runId);
  Q_INVOKABLE void selectModel(const QString& modelId);

  // Sends the draft and the tray's photos.
  QCoro::Task<void> send(std::optional<AssistantFocus> focus);
  // Ends a streaming reply as stopped.
  QCoro::Task<void> stop();
  // stop() for views: starts it and returns at once.
  Q_INVOKABLE void startStop() { (void)stop(); }
  // Sends the last question again when its answer did not complete.
  QCoro::Task<void> retry();
  // Forgets everything of an account that no longer exists and deletes its stored data; while
  // that account stays signed in, nothing is sent.
  QCoro::Task<void> accountGone(QString uid);

  // A new, unsaved, empty chat.
  static StoredConversation makeEmptyConversation(std::chrono::system_clock::time_point at);
  // Milliseconds since 1970, halves away from zero.
  static std::int64_t epochMilliseconds(std::chrono::system_clock::time_point at);
  // The failure's case name for log lines; "image" for every photo failure.
  static QString failureCode(const AssistantChatFailure& failure);
  // The conversation with every image of the local id carrying the new server id; none when
  // it is another conversation or holds no such image.
  static std::optional<StoredConversation> applyUpload(const StoredConversation& conversation,
                                                       const QString& conversationId,
                                                       const QString& localId,
                                                       const QString& remoteId,
                                                       std::int64_t expiresAt);

 signals:
  void conversationsChanged();
  void currentChanged();
  void streamingConversationIDChanged();
  void lastFailureChanged();
  void unsavedConversationIDsChanged();
  void draftChanged();
  void pendingPhotoIdsChanged();
  void canSendChanged();
  void listedConversationsChanged();
  void modelChoiceChanged();

 private:
  // What one send works with, from its start to its end.
  struct SendArgs {
    QString text;
    bool fromDraft = false;
    std::optional<AssistantFocus> focus;
    std::optional<QString> retryConversationId;
    std::optional<QList<StoredMessage>> retriedMessages;
    QList<AssistantAttachment> photos;
  };
  struct Turn;

  // Writers of observed values: they notify only on a change.
  void setConversations(QList<ConversationSummary> value);
  void setCurrent(StoredConversation value);
  void setStreamingConversationID(std::optional<QString> value);
  void setLastFailure(std::optional<AssistantChatFailure> value);
  void setUnsavedConversationIDs(QSet<QString> value);
  void setPendingPhotoIds(QSet<QString> value);
  void setInFlight(bool inFlight);
  // Tell views when what they read of canSend or the listed conversations changed.
  void refreshCanSend();
  void refreshListed();

  std::chrono::system_clock::time_point wallNow() const { return now_(); }
  std::int64_t nowMs() const { return epochMilliseconds(now_()); }
  StoredConversation emptyChat() const { return makeEmptyConversation(now_()); }
  void log(const QString& line) const;
  std::optional<AuthUser> signedInUser() const;
  bool accountStillIs(const QString& uid, std::int64_t generation) const;
  void recordAccountFailure(const APIError& error);

  // Lifecycle and list.
  void startEventsTask();
  void startStatesTask();
  static QCoro::Task<void> consumeEvents(QPointer<AssistantChatModel> self,
                                         std::shared_ptr<AssistantStreaming> stream,
                                         CancellationToken token);
  static QCoro::Task<void> followSignIn(QPointer<AssistantChatModel> self,
                                        std::shared_ptr<AuthProviding> auth,
                                        CancellationToken token);
  QCoro::Task<void> loadAccount(std::optional<QString> uid);
  QCoro::Task<void> userChanged(std::optional<QString> uid);
  void startMeetingChat(const QString& runId);
  void dropStreamingTurn();

  // Sending.
  QCoro::Task<void> sendTurn(SendArgs args);
  QCoro::Task<void> postTurn(std::shared_ptr<Turn> turn);
  QCoro::Task<void> acceptTurn(std::shared_ptr<Turn> turn);
  QCoro::Task<ReuploadOutcome> reuploadAll(std::shared_ptr<Turn> turn);
  bool isCurrent(const Turn& turn) const;
  // What the send plan needs to know of the backend's answer to a posted turn.
  AnswerFacts answerFacts(const Turn& turn, const APIResult<ConversationOutcome>& answer) const;
  // The second post asks with the photos uploaded again, under a new request id.
  void adoptFreshUploads(Turn& turn, const QHash<QString, QString>& fresh,
                         ConversationRequestBody& body);
  // A failure before the turn was recorded: the draft and photos (or a retry's messages) go
  // back, the failure shows.
  void failBeforeRequest(const SendArgs& args, const AssistantChatFailure& failure);
  // Undoes a send that failed after it set up the streaming state, before any answer streamed.
  void abandonSend(const AssistantChatFailure& failure, const SendArgs& args,
                   const std::optional<QString>& userMessageId, const QString& assistantMessageId);
  // The same for a recorded turn: its question and answer are taken out again.
  void abandonSend(const Turn& turn, const AssistantChatFailure& failure);
  void restoreRemovedMessages(const QString& conversationId, const QList<StoredMessage>& messages);
  void applyTrimmedContexts(const QList<AssistantTrimmedTurn>& trimmed);
  static std::optional<int> messageIndex(const QList<StoredMessage>& messages, const QString& id);

  // Reply.
  QCoro::Task<void> handle(AssistantStreamEvent event);
  void applyDelta(const QString& accumulated);
  void armWatchdog(const QString& requestId);
  void stopWatchdog();
  QCoro::Task<void> watchdogFired(std::int64_t token, QString requestId);
  QCoro::Task<void> endTurn(StoredMessageStatus status, std::optional<AssistantChatFailure> failure,
                            std::optional<QString> logLine);
  QCoro::Task<void> saveConversation(StoredConversation conversation);
  void releaseUnacceptedPhotos();

  // Photos.
  QCoro::Task<ImagesOutcome> planImages(PreparedAssistantTurn turn,
                                        std::shared_ptr<QList<StoredImageRef>> currentImages,
                                        QList<AssistantAttachment> items, QString conversationId,
                                        QString uid, std::int64_t generation);
  QCoro::Task<ImageUploadOutcome> reuploadImage(
      QString localId, QList<AssistantAttachment> items, QString conversationId,
      std::shared_ptr<QList<StoredImageRef>> currentImages, QString uid, std::int64_t generation);
  QCoro::Task<void> keepImages(QList<AssistantAttachment> items, QString conversationId,
                               QString uid, std::int64_t generation);

  // Fixed.
  APIClient api_;
  std::shared_ptr<AuthProviding> auth_;
  std::shared_ptr<AssistantStreaming> stream_;
  std::shared_ptr<ConversationStore> store_;
  SettingsStore* settings_;
  std::function<QList<AssistantContextLine>()> transcriptLines_;
  std::function<std::optional<QList<AssistantContextLine>>(const QString&)> meetingLines_;
  std::function<QString()> uiLanguage_;
  AssistantClock clock_;
  WallClock now_;
  std::function<void(const QString&)> log_;
  const Localizer* strings_;
  QStringList models_;

  // Observed.
  QList<ConversationSummary> conversations_;
  StoredConversation current_;
  std::optional<QString> streamingConversationID_;
  std::optional<AssistantChatFailure> lastFailure_;
  QSet<QString> unsavedConversationIDs_;
  QString draft_;
  QSet<QString> pendingPhotoIds_;

  // Internal.
  QSet<QString> unsavedImageChatIDs_;
  AssistantAttachments* attachments_;
  std::optional<QString> openUID_;
  // The account whose data accountGone purged while it was open.
  std::optional<QString> purgedUID_;
  // Conversations the user deleted; photos of their questions are not kept.
  QSet<QString> deletedConversationIDs_;
  // Raised by every open and whenever another conversation becomes the open one: a load that
  // finds it raised since it began was overtaken (another chat, a new one, a deletion).
  std::int64_t currentChoice_ = 0;
  std::optional<QString> activeRequestId_;
  // The request of the turn that endTurn ended last: a question whose answer ended before its
  // acceptance arrived still has its photos kept.
  std::optional<QString> endedRequestId_;
  QSet<QString> unacceptedPhotoIds_;
  bool inFlight_ = false;
  std::int64_t accountGeneration_ = 0;
  std::optional<StoredConversation> streamingConversation_;
  bool currentAnswerGrew_ = false;
  QHash<QString, QString> meetingChatIDs_;
  QHash<QString, StoredConversation> unsavedMeetingChats_;
  bool started_ = false;
  bool canSendShown_ = false;
  QList<ConversationSummary> listedShown_;
  QString modelChoiceShown_;
  TaskHandle eventsTask_;
  TaskHandle statesTask_;
  TaskHandle watchdogTask_;
  std::int64_t watchdogToken_ = 0;
};

}  // namespace quor
