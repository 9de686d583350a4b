#pragma once

// The backend on loopback (plain http): every call of the API client, with the paths, identity
// headers and snake_case bodies it uses: app configuration, device registration, the account and
// its deletion, session start with a speech-stream ticket, context generation, the preset
// catalogue, the channel server's private-channel signatures, sharing, the assistant's question,
// image slots and answer reports, and the fast-action library. Any bearer token counts as signed
// in (an unsigned identity token names its user); device tokens are the ones it hands out (their
// form, so that an installation keeps working when the stack starts again). What it keeps is
// bounded: no record of requests, a few shares, the library's counts.

#include "tools/loopback-servers/backend_test_server.h"
#include "tools/quor-local-stack/assistant_stand_in.h"
#include "tools/quor-local-stack/ticket_book.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor::stack {

class BackendStandIn : public QObject {
  Q_OBJECT

 public:
  static constexpr char kCatalogVersion[] = "local-1";

  // States the application must show that a healthy backend never reaches: a block by the
  // configuration, and an account whose deletion is pending.
  struct Switches {
    std::optional<QString> killSwitchMessage;  // set: the kill switch is on, with this message
    QString minimumVersion;                    // non-empty: the lowest version the app may run
    bool pendingDeletion = false;              // the account answers that its deletion is pending
  };

  // port 0: one the system chooses. Whether it listens: isListening().
  BackendStandIn(std::shared_ptr<TicketBook> tickets, quint16 port = 0, QObject* parent = nullptr);

  // The pending deletion starts as the switch says; the account's own calls change it later.
  void setSwitches(Switches switches);
  // Signs (socket id, channel name) for the channel server; without one, channel
  // authorisation is not offered.
  using ChannelSigner = std::function<std::string(const std::string&, const std::string&)>;
  void setChannelSigner(ChannelSigner signer) { signer_ = std::move(signer); }
  // Answers accepted questions (and, by its failure switch, refuses them or their channel);
  // without one, a question is accepted and never answered. Not owned.
  void setAssistant(AssistantStandIn* assistant) { assistant_ = assistant; }
  // Simulated viewers of every share, one language each ("vi", "vi", "ja": two watch in
  // Vietnamese, one in Japanese). A viewer whose language a share does not offer watches its
  // default language.
  void setShareViewers(std::vector<std::string> languages) { viewers_ = std::move(languages); }
  // "vi,vi,ja" as the viewers' languages; none when an entry is not a language of the catalogue.
  static std::optional<std::vector<std::string>> parseViewers(const QString& list);

  // The update feed the local build reads: GET /update/feed.json, its signature
  // (/update/feed.json.sig) and the package it names, all signed with the Ed25519 key whose
  // 32-byte seed is `seed` (a test key of the local build). It offers `version`, which the app
  // configuration's update page then names too; "0.0.0" offers nothing newer. False, and no
  // feed, when the seed is not 32 bytes or the version not a version.
  bool setUpdateFeed(const QString& version, const QByteArray& seed);

  bool isListening() const { return server_->isListening(); }
  QString errorString() const { return server_->errorString(); }
  // http://127.0.0.1:<port>
  QUrl baseURL() const { return server_->baseURL(); }
  const test::BackendTestServer& server() const { return *server_; }

 signals:
  // After every answer: "POST /api/v2/session/start", 200.
  void answered(const QString& route, int status);

 private:
  test::ScriptedAnswer route(const test::RecordedRequest& request);

  test::ScriptedAnswer answer(const test::RecordedRequest& request);
  test::ScriptedAnswer shareSession(const test::RecordedRequest& request);
  test::ScriptedAnswer shareLanguages(const test::RecordedRequest& request);
  test::ScriptedAnswer shareStatus(const test::RecordedRequest& request);
  test::ScriptedAnswer fastActionAdd(const QByteArray& path);

  struct Share {
    std::string code;
    std::string defaultLanguage;         // the shared session's target language
    std::vector<std::string> languages;  // the extra ones, never the default
  };
  Share* findShare(const std::string& code);
  nlohmann::json shareLanguagesJson(const Share& share) const;

  std::shared_ptr<TicketBook> tickets_;
  test::BackendTestServer* server_;
  int sessions_ = 0;
  Switches switches_;
  struct UpdateFeed {
    QByteArray feed, signature, packagePath, package;
    QString offered;  // empty for "0.0.0"
  };
  std::optional<UpdateFeed> update_;
  std::optional<std::string> deletionScheduledAt_;
  ChannelSigner signer_;
  AssistantStandIn* assistant_ = nullptr;
  std::vector<Share> shares_;                  // the latest last
  std::map<int, std::string> sessionTargets_;  // of the latest sessions, by number
  std::vector<std::string> viewers_;
  std::vector<std::int64_t> usageCounts_;  // of the library's items, in its order
};

}  // namespace quor::stack
