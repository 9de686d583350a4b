/*
 * Composes a sample Markdown answer to a question and publishes it piece by piece on a timer.
 * compose picks the language from the system prompt, quotes lines found in the transcript context
 * and names one key term; pieces then cuts the text at white space. answer does both up front and
 * starts a timer of its own for each question, whose ticks go through send until the pieces run
 * out and a closing event follows. The chosen failure can cut the stream in half or leave out the
 * closing event.
 */
#include "tools/quor-local-stack/assistant_stand_in.h"

#include <QRegularExpression>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <memory>

namespace quor::stack {

namespace {

using Json = nlohmann::json;

// Applies to context lines only; a focus line is quoted alone.
constexpr int kMostQuotedLines = 3;
// The timer's first interval comes on top of this, so at the default pace of 30 ms the first piece
// goes out about 230 ms after the call to answer.
constexpr std::chrono::milliseconds kThinking{200};

// Backslashes before Markdown's punctuation, so that a quoted text stays plain text.
QString escaped(const QString& text) {
  // The backslash is in the set itself, so one already in the text is doubled rather than escaping
  // what follows: "a*b" becomes "a\*b".
  static const QString special = QStringLiteral("\\`*_[]<>#!|~");
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (special.contains(c)) out += u'\\';
    out += c;
  }
  return out;
}

// Line breaks and runs of white space become single spaces; a break left inside would split the
// list item or the emphasis around the text.
QString oneLine(const QString& text) { return text.simplified(); }

// The transcript lines the question quotes: the focus line when there is one, otherwise the
// newest context lines; each as its original and, when there is one, its translation.
QStringList quotedLines(const QString& context) {
  // The bracketed prefix is optional, and the original is matched lazily so that it stops at the
  // first translation mark. "[10:02] Original: Hello | Translation: Xin chào" yields "Hello" and
  // "Xin chào".
  static const QRegularExpression line(
      QStringLiteral("^(?:\\[[^\\]]*\\] )?Original: (.*?)(?: \\| Translation: (.*))?$"));
  QStringList found;
  const QStringList rows = context.split(u'\n');
  const qsizetype focus = rows.indexOf(QStringLiteral("Focus line:"));
  // A focus heading counts only when an original follows directly; otherwise the context rows are
  // searched instead. The offsets 10 and 13 are the lengths of "Original: " and "Translation: ".
  if (focus >= 0 && focus + 1 < rows.size() && rows[focus + 1].startsWith(u"Original: ")) {
    QString quoted = oneLine(rows[focus + 1].mid(10));
    if (focus + 2 < rows.size() && rows[focus + 2].startsWith(u"Translation: ")) {
      quoted += QStringLiteral(" → ") + oneLine(rows[focus + 2].mid(13));
    }
    return {quoted};
  }
  for (const QString& row : rows) {
    const auto match = line.match(row);
    if (!match.hasMatch()) continue;
    QString quoted = oneLine(match.captured(1));
    if (match.hasCaptured(2)) quoted += QStringLiteral(" → ") + oneLine(match.captured(2));
    found.push_back(quoted);
  }
  // With five matches this starts at index 2 and keeps the last three; with fewer than three the
  // start is held at 0.
  return found.mid(std::max<qsizetype>(0, found.size() - kMostQuotedLines));
}

// The longest capitalised word of the text (a name, a place, a product), for the code span.
std::optional<QString> termOf(const QString& text) {
  // An upper-case letter and at least two more letters, digits or hyphens, so "Hi" does not
  // qualify.
  static const QRegularExpression word(QStringLiteral("\\b\\p{Lu}[\\p{L}\\p{N}-]{2,}"));
  std::optional<QString> longest;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QString found = it.next().captured();
    // Strictly longer, so the earliest of equally long words wins.
    if (!longest || found.size() > longest->size()) longest = found;
  }
  return longest;
}

}  // namespace

std::optional<AssistantStandIn::Failure> AssistantStandIn::failureNamed(const QString& name) {
  if (name == u"refused") return Failure::refused;
  if (name == u"channel") return Failure::channel;
  if (name == u"stream-error") return Failure::streamError;
  if (name == u"no-done") return Failure::noDone;
  // "none" ends up here too, like an unknown name.
  return std::nullopt;
}

AssistantStandIn::AssistantStandIn(Publish publish, QObject* parent)
    : QObject(parent), publish_(std::move(publish)) {}

QString AssistantStandIn::compose(const Question& question) {
  const bool vietnamese = question.systemPrompt.contains(u"Answer in Vietnamese");
  const QStringList quoted = quotedLines(question.transcriptContext);
  // The quoted lines come before the user's message, so they win a tie in length.
  const QString term = termOf(quoted.join(u' ') + u' ' + question.userMessage)
                           .value_or(QStringLiteral("quor-local"));
  QString out;
  out += vietnamese ? QStringLiteral("**Về câu hỏi của bạn:** ")
                    : QStringLiteral("**About your question:** ");
  out += u'*' + escaped(oneLine(question.userMessage)) + QStringLiteral("*\n\n");
  if (quoted.isEmpty()) {
    out += vietnamese ? QStringLiteral("Câu hỏi không kèm dòng nào của bản ghi.\n\n")
                      : QStringLiteral("The question quotes no transcript lines.\n\n");
  } else {
    out += vietnamese ? QStringLiteral("Những dòng được nhắc đến:\n")
                      : QStringLiteral("The lines it refers to:\n");
    for (const QString& line : quoted) out += QStringLiteral("- ") + escaped(line) + u'\n';
    out += u'\n';
  }
  out += vietnamese ? QStringLiteral("Từ khoá chính: `") : QStringLiteral("The key term is `");
  // Needs no escaping: a matched term holds only letters, digits and hyphens, so it cannot close
  // the code span.
  out += term;
  out += vietnamese
             ? QStringLiteral(
                   "`. Đây là câu trả lời mẫu của máy chủ cục bộ, không phải của một mô "
                   "hình thật.")
             : QStringLiteral("`. This is the local stack's sample answer, not a real model's.");
  return out;
}

QStringList AssistantStandIn::pieces(const QString& answer) {
  // A word and the white space after it, as a model's tokens come.
  static const QRegularExpression piece(QStringLiteral("\\s*\\S+\\s*"));
  // White space after a word goes with that word, and any at the very start goes with the first
  // piece, so no character is lost: "Hi there" gives "Hi " and "there".
  QStringList out;
  for (auto it = piece.globalMatch(answer); it.hasNext();) out.push_back(it.next().captured());
  return out;
}

void AssistantStandIn::send(const std::string& channel, const std::string& event,
                            const std::string& data, const std::string& requestId) {
  // The number of connections reached is ignored; the signal is emitted even when nobody was
  // subscribed.
  publish_(channel, event, data);
  emit published(QString::fromStdString(event), QString::fromStdString(requestId));
}

void AssistantStandIn::answer(const Question& question) {
  const std::string channel = "private-assistant." + question.uid;
  const QStringList parts = pieces(compose(question));
  // Copied here, so a later setFailure affects only later questions. The refused and channel
  // failures change nothing in this function: the answer streams in full and is marked done.
  const Failure failure = failure_;
  // Broken off half-way, or never finished.
  const qsizetype sent = failure == Failure::streamError ? parts.size() / 2 : parts.size();
  // Shared pointers let the copied lambda keep its progress between ticks, and each call has its
  // own pair, so overlapping answers do not mix.
  auto step = std::make_shared<qsizetype>(0);
  auto accumulated = std::make_shared<QString>();
  // Owned by this object, so destroying it also ends any answers still streaming.
  auto* timer = new QTimer(this);
  timer->setInterval(pace_);
  connect(timer, &QTimer::timeout, this,
          [this, timer, step, accumulated, parts, sent, failure, channel, question] {
            if (*step < sent) {
              const QString& part = parts[*step];
              *accumulated += part;
              ++*step;
              send(channel, "AssistantTextDelta",
                   Json{{"request_id", question.requestId},
                        {"delta", part.toStdString()},
                        {"accumulated", accumulated->toStdString()}}
                       .dump(),
                   question.requestId);
              // The closing event waits for the next tick, one interval after the last piece.
              return;
            }
            // Deletion waits for the event loop, so the timer is stopped first; another tick would
            // send a second closing event.
            timer->stop();
            timer->deleteLater();
            if (failure == Failure::streamError) {
              send(channel, "AssistantStreamError",
                   Json{{"request_id", question.requestId}, {"error", "model_unavailable"}}.dump(),
                   question.requestId);
            } else if (failure != Failure::noDone) {
              send(channel, "AssistantStreamDone", Json{{"request_id", question.requestId}}.dump(),
                   question.requestId);
            }
          });
  // As a model takes a moment before its first token.
  QTimer::singleShot(kThinking, timer, qOverload<>(&QTimer::start));
}

}  // namespace quor::stack
