#pragma once

// The real panel and chat models for the assistant views' QML tests, over the chat model's fakes
// (a reply stream the test pushes, a scripted backend, a store in a temporary folder) and the
// account model over a scripted "/api/v2/me". The tests reach every state through the models'
// own paths: stored conversations, questions the backend accepts or refuses, streamed answers
// and a scheduled account deletion.
//
//   testPanel.reset([{ id: uuid, title: "Trip", updatedAt: ms, messages: [{ id, role, text,
//                                                                          status }] }])
//   testPanel.open(uuid)            // the stored conversation is the open one
//   testPanel.ask("Hello")          // accepted; its answer streams until done()
//   testPanel.delta("Hi"); testPanel.done()

#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/assistant/models/assistant_panel_model.h"
#include "tests/features/assistant/assistant_chat_model_fixture.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace quor::testing {

class AssistantPanelRig : public QObject {
  Q_OBJECT
  Q_PROPERTY(quor::AssistantPanelModel* panel READ panel NOTIFY modelsChanged)
  Q_PROPERTY(quor::AssistantChatModel* chat READ chat NOTIFY modelsChanged)

 public:
  using FastActionLookup = std::function<std::optional<FastAction>(const QString& id)>;

  explicit AssistantPanelRig(const Localizer& strings, FastActionLookup fastAction = {});
  ~AssistantPanelRig() override;

  AssistantPanelModel* panel() const { return panel_.get(); }
  AssistantChatModel* chat() const { return chat_.get(); }

  // Fresh models over a fresh store holding `stored` ([{id, title, kind, createdAt, updatedAt,
  // messages: [{id, role, text, status}]}], times in ms), signed in and started unless told
  // otherwise. The views let go of the old models when told of the new ones.
  Q_INVOKABLE void reset(const QVariantList& stored = {}, bool signedIn = true,
                         bool started = true);
  // The model the settings keep for the next question; empty for none.
  Q_INVOKABLE void setSavedModel(const QString& model);
  // Opens a stored conversation and waits until it is the open one.
  Q_INVOKABLE void open(const QString& id);
  // Sends `text` about the panel's focus and waits until the backend took the question; its
  // answer then streams until done().
  Q_INVOKABLE void ask(const QString& text);
  // The last asked question's answer: its whole text so far; then its end.
  Q_INVOKABLE void delta(const QString& accumulated);
  Q_INVOKABLE void done();
  // The next `count` questions are refused with a server error.
  Q_INVOKABLE void refuseNext(int count);
  // The store's writes fail from now on, or work again.
  Q_INVOKABLE void failWrites(bool fail) { failWrites_ = fail; }
  // The questions the backend was sent.
  Q_INVOKABLE int posts() const;
  // The line the next question is about: {segmentID, original, time (a Date)}, or null.
  Q_INVOKABLE void setFocus(const QVariant& line);
  // The account's deletion is scheduled (the panel blocks) or not; waits for the refresh.
  Q_INVOKABLE void schedulesDeletion(bool scheduled);
  // Lets the models finish what they started.
  Q_INVOKABLE void settle();

 signals:
  void modelsChanged();

 private:
  void drop();

  const Localizer& strings_;
  FastActionLookup fastAction_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<InMemoryDefaults> defaults_;
  std::unique_ptr<SettingsStore> settings_;
  std::shared_ptr<test::FakeAuthProvider> auth_;
  test::FakeAuth fakeAuth_;
  std::shared_ptr<test::FakeStream> stream_;
  test::FakeBackend backend_;
  ManualClock clock_;
  QString requestId_;
  bool failWrites_ = false;
  int meStatus_ = 200;
  QByteArray meBody_ = "{}";
  std::shared_ptr<ConversationStore> store_;
  std::unique_ptr<AssistantChatModel> chat_;
  std::unique_ptr<AccountModel> account_;
  std::unique_ptr<AssistantPanelModel> panel_;
};

}  // namespace quor::testing
