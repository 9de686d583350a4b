// The assistant's speed figures, each beside its reference in interleaved rounds (min / median /
// max over the rounds, the ratio taken round by round):
//   stream       a 100 KB answer in 2,000 deltas: the conversation rows' update and the panel's
//                markdown cache for every delta, against one parse of the final text (target: at
//                most 3x). Beside it the same for answers of other shapes cut into 2,000 even
//                pieces wherever they fall: one long code fence, many short paragraphs, one long
//                list, and one paragraph of many lines. The cache is told that each text
//                continues the last; "compared" is the same answer without that word, as the panel
//                reads it (each text is compared with the last one).
//   delta        one delta's update of the open conversation's rows and of its last answer's
//                blocks at 200 messages, against the same at 10 messages (target: at most 1.5x).
//   store open   opening a store of 200 conversations and listing them, against reading those
//                files' bytes (target: at most 2x).
// The fourth figure, a piece at the channel drawn in the panel within one frame of the panel's own
// redraw, needs a window: bench/app/assistant_latency_bench.
//   assistant_bench [ROUNDS]

#include "QuorFeatures/assistant/markdown/assistant_markdown.h"
#include "QuorFeatures/assistant/models/conversation_view_messages.h"
#include "QuorFeatures/assistant/store/conversation_store.h"
#include "bench/support/side_by_side.h"

#include <qcoro/qcorotask.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using quor::bench::SideBySide;

QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// About 50 bytes of Markdown: emphasis and a code span, a paragraph's end every tenth piece, now
// and then a list.
QString piece(int n) {
  if (n % 40 == 39) return QStringLiteral("\n\n- item %1 with *emphasis*\n- another\n\n").arg(n);
  if (n % 10 == 9) return QStringLiteral("the end of paragraph %1.\n\n").arg(n);
  return QStringLiteral("word%1 **strong** `code` and some more text. ").arg(n);
}

quor::StoredMessage message(quor::AssistantMessageRecord::Role role, QString text) {
  quor::StoredMessage m;
  m.id = uuid();
  m.role = role;
  m.text = std::move(text);
  return m;
}

quor::StoredConversation conversation(int messages) {
  quor::StoredConversation c(uuid(), quor::ConversationKind::chat, QStringLiteral("Bench"), 1, 1,
                             std::nullopt, std::nullopt, {});
  for (int i = 0; i < messages; ++i) {
    const bool user = i % 2 == 0;
    c.messages.append(message(user ? quor::AssistantMessageRecord::Role::user
                                   : quor::AssistantMessageRecord::Role::assistant,
                              user ? QStringLiteral("Question %1?").arg(i)
                                   : QStringLiteral("An **answer** with `code` %1.").arg(i)));
  }
  return c;
}

double ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Every delta: the rows follow the grown conversation and the panel's cache gives the grown
// answer's blocks. The grown texts are made beforehand, as the reply stream hands them over.
double streamAnswer(
    const std::vector<QString>& grown,
    quor::AssistantMarkdownCache::Growth growth = quor::AssistantMarkdownCache::Growth::appended) {
  quor::ConversationViewMessages rows;
  quor::AssistantMarkdownCache cache;
  quor::StoredConversation c = conversation(2);
  c.messages.append(message(quor::AssistantMessageRecord::Role::assistant, QString()));
  c.messages.last().status = quor::StoredMessageStatus::incomplete;
  rows.setStreamingConversationID(c.id);
  rows.setConversation(c);
  QElapsedTimer timer;
  timer.start();
  for (const QString& text : grown) {
    c.messages.last().text = text;
    rows.setAnswerText(c);
    const auto blocks = cache.blocks(c.messages.last().id, c.messages.last().text, growth);
    if (blocks.isEmpty()) std::abort();
  }
  return ms(timer);
}

// An answer of about 100 KB made of `unit` repeated, cut into `deltas` even pieces.
std::vector<QString> evenPieces(QString head, const QString& unit, int deltas) {
  QString text = std::move(head);
  for (int n = 0; text.size() < 90000; ++n) text += unit.arg(n);
  std::vector<QString> grown;
  for (int d = 1; d <= deltas; ++d) {
    grown.push_back(text.left(text.size() * d / deltas));
    grown.back().detach();
  }
  return grown;
}

double parseOnce(const QString& text) {
  QElapsedTimer timer;
  timer.start();
  const auto blocks = quor::AssistantMarkdown::blocks(text);
  if (blocks.isEmpty()) std::abort();
  return ms(timer);
}

// The mean cost of one delta in a conversation of `messages` messages.
double deltaAt(int messages) {
  constexpr int kDeltas = 200;
  quor::ConversationViewMessages rows;
  quor::AssistantMarkdownCache cache;
  quor::StoredConversation c = conversation(messages);
  c.messages.append(message(quor::AssistantMessageRecord::Role::assistant, QString()));
  c.messages.last().status = quor::StoredMessageStatus::incomplete;
  rows.setStreamingConversationID(c.id);
  rows.setConversation(c);
  QElapsedTimer timer;
  timer.start();
  for (int n = 0; n < kDeltas; ++n) {
    c.messages.last().text += piece(n % 8);
    rows.setAnswerText(c);
    const auto blocks = cache.blocks(c.messages.last().id, c.messages.last().text,
                                     quor::AssistantMarkdownCache::Growth::appended);
    if (blocks.isEmpty()) std::abort();
  }
  return ms(timer) / kDeltas;
}

double openStore(const QString& root) {
  auto store = std::make_shared<quor::ConversationStore>(
      root, quor::ConversationStore::FileIO::live(), [](const QString&) {});
  QElapsedTimer timer;
  timer.start();
  QCoro::waitFor(store->open(QStringLiteral("bench-user")));
  const auto listed = QCoro::waitFor(store->list());
  const double took = ms(timer);
  if (listed.size() != 200) std::abort();
  return took;
}

double readFiles(const QString& root) {
  QElapsedTimer timer;
  timer.start();
  qint64 bytes = 0;
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) bytes += file.readAll().size();
  }
  const double took = ms(timer);
  if (bytes == 0) std::abort();
  return took;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  constexpr int kDeltas = 2000;
  QString final;
  std::vector<QString> grown;
  for (int n = 0; n < kDeltas; ++n) {
    final += piece(n);
    grown.push_back(final);
    grown.back().detach();
  }
  struct Shape {
    const char* label;
    std::vector<QString> grown;
    SideBySide figures;
  };
  std::vector<Shape> shapes;
  shapes.push_back(
      {"stream code fence",
       evenPieces(QStringLiteral("```cpp\n"),
                  QStringLiteral("auto value%1 = compute(%1, \"text\") * 2;  // why\n"), kDeltas),
       {}});
  shapes.push_back(
      {"stream short paragraphs",
       evenPieces({}, QStringLiteral("Paragraph %1 with *a word* and `x`.\n\n"), kDeltas),
       {}});
  shapes.push_back(
      {"stream list",
       evenPieces(QStringLiteral("Items:\n"),
                  QStringLiteral("- item %1 with **strong** words and `code`\n"), kDeltas),
       {}});
  shapes.push_back(
      {"stream lines of a paragraph",
       evenPieces({}, QStringLiteral("line %1 of one paragraph, *emphasis* and words\n"), kDeltas),
       {}});

  SideBySide stream;
  SideBySide compared;
  SideBySide delta;
  for (int r = 0; r < rounds; ++r) {
    stream.add(streamAnswer(grown), parseOnce(final));
    compared.add(streamAnswer(grown, quor::AssistantMarkdownCache::Growth::unknown),
                 parseOnce(final));
    for (Shape& shape : shapes)
      shape.figures.add(streamAnswer(shape.grown), parseOnce(shape.grown.back()));
    delta.add(deltaAt(200), deltaAt(10));
  }

  QTemporaryDir dir;
  {
    quor::ConversationStore store(dir.path(), quor::ConversationStore::FileIO::live(),
                                  [](const QString&) {});
    QCoro::waitFor(store.open(QStringLiteral("bench-user")));
    for (int i = 0; i < 200; ++i) {
      if (!QCoro::waitFor(store.save(conversation(12)))) std::abort();
    }
  }
  SideBySide open;
  for (int r = 0; r < rounds; ++r) open.add(openStore(dir.path()), readFiles(dir.path()));

  std::printf("answer of %lld UTF-16 units in %d deltas; times in ms\n",
              static_cast<long long>(final.size()), kDeltas);
  quor::bench::printRow("stream (ref: one parse)", stream);
  quor::bench::printRow("stream compared", compared);
  for (const Shape& shape : shapes) quor::bench::printRow(shape.label, shape.figures);
  quor::bench::printRow("delta 200 (ref: 10 msgs)", delta, "%.4f");
  quor::bench::printRow("store open (ref: file read)", open);
  return 0;
}
