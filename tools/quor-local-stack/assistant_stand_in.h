#pragma once

// The assistant on loopback: it answers an accepted question on the asker's private channel as
// the backend's model would, in pieces about 30 ms apart ("AssistantTextDelta" with the piece and
// the whole answer so far), then "AssistantStreamDone". The answer is short Markdown made from
// the question and the transcript lines it quotes, in the language the system prompt asks for
// (Vietnamese or English). A failure switch makes it fail in each way the application shows.
//
//   AssistantStandIn assistant([&](channel, event, data) { return server.publish(...); });
//   assistant.answer(question);  // after the 202

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quor::stack {

class AssistantStandIn : public QObject {
  Q_OBJECT

 public:
  enum class Failure {
    none,
    refused,      // the question is refused (429): the "try again later" notice
    channel,      // the private channel is not authorised: the channel notice
    streamError,  // the answer breaks off with "AssistantStreamError"
    noDone,       // the answer never ends: the application's watchdog fires
  };
  // "refused", "channel", "stream-error", "no-done".
  static std::optional<Failure> failureNamed(const QString& name);

  struct Question {
    std::string requestId;
    std::string uid;  // the asker; the answer goes to "private-assistant.<uid>"
    QString userMessage;
    QString systemPrompt;
    QString transcriptContext;
  };

  // Publishes one event on a channel; answers how many connections it reached.
  using Publish = std::function<std::size_t(const std::string& channel, const std::string& event,
                                            const std::string& data)>;

  explicit AssistantStandIn(Publish publish, QObject* parent = nullptr);

  void setFailure(Failure failure) { failure_ = failure; }
  Failure failure() const { return failure_; }
  void setPace(std::chrono::milliseconds pace) { pace_ = pace; }

  // Starts streaming the answer (on this object's thread); returns at once.
  void answer(const Question& question);

  // The Markdown answer, and the pieces it is sent in (their concatenation is the answer).
  static QString compose(const Question& question);
  static QStringList pieces(const QString& answer);

 signals:
  // After each event sent: its name and the request id.
  void published(const QString& event, const QString& requestId);

 private:
  void send(const std::string& channel, const std::string& event, const std::string& data,
            const std::string& requestId);

  Publish publish_;
  Failure failure_ = Failure::none;
  std::chrono::milliseconds pace_{30};
};

}  // namespace quor::stack
