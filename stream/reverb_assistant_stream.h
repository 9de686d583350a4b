#pragma once

// The assistant's reply stream over the user's private channel on the channel server. Its
// operations run on the thread that created it (the GUI thread); each co_await lets another
// operation in, so state is re-read after every wait.
//
//   auto stream = ReverbAssistantStream::make(ReverbClient::live(settings), authorize, log);

#include "core/assistant/assistant_stream.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "stream/reverb_client.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quor {

class ReverbAssistantStream final : public AssistantStreaming,
                                    public std::enable_shared_from_this<ReverbAssistantStream> {
 public:
  static constexpr qsizetype kMaxEventBytes = 131'072;

  using LogLine = std::function<void(const QString&)>;

  // `clock` times the subscription's wait; it must outlive the stream.
  static std::shared_ptr<ReverbAssistantStream> make(ReverbClient client, ReverbAuthorize authorize,
                                                     LogLine log,
                                                     Clock& clock = ContinuousClock::shared());

  QCoro::Task<std::expected<void, AssistantStreamFailure>> ensureSubscribed(
      QString uid, std::chrono::milliseconds timeout) override;
  QCoro::Task<AssistantStreamEvents> events() override;
  QCoro::Task<AssistantStreamStates> states() override;
  QCoro::Task<void> disconnect() override;

  // "private-assistant." and the uid, or none for a uid that cannot name a channel.
  static std::optional<QString> channelName(const QString& uid);

 private:
  ReverbAssistantStream(ReverbClient client, ReverbAuthorize authorize, LogLine log, Clock& clock);

  void startPump();
  void handleSignal(const ReverbSignal& signal);
  void decodeEvent(const QString& channel, const QString& name, const QByteArray& payload);
  static QCoro::Task<bool> awaitAcknowledgement(AsyncStream<bool> acknowledgement,
                                                std::chrono::milliseconds timeout, Clock& clock);
  void answer(const QString& channel, bool value);

  const ReverbClient client_;
  const ReverbAuthorize authorize_;
  const LogLine log_;
  Clock& clock_;

  TaskHandle pump_;
  bool pumpStarted_ = false;
  AssistantStreamEvents eventStream_;
  AssistantStreamEvents::Continuation eventProducer_;
  AssistantStreamStates stateStream_;
  AssistantStreamStates::Continuation stateProducer_;
  bool handedOutEvents_ = false;
  bool handedOutStates_ = false;
  std::map<QString, AsyncStream<bool>::Continuation> acknowledgements_;
  bool connected_ = false;
  std::optional<QString> channel_;
  bool subscribed_ = false;
};

}  // namespace quor
