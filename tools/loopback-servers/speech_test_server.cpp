#include "tools/loopback-servers/speech_test_server.h"

#include "tools/loopback-servers/test_certificate.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

namespace quor::test {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

// Optional fields that are unset are left out of the item rather than sent as null, and "finished"
// appears only when it is true.
std::string tokenFrame(const std::vector<FrameToken>& tokens, bool finished) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& token : tokens) {
    nlohmann::json item{{"text", token.text}, {"is_final", token.isFinal}};
    if (token.translationStatus) item["translation_status"] = *token.translationStatus;
    if (token.language) item["language"] = *token.language;
    if (token.speaker) item["speaker"] = *token.speaker;
    if (token.startMs) item["start_ms"] = *token.startMs;
    if (token.endMs) item["end_ms"] = *token.endMs;
    array.push_back(std::move(item));
  }
  nlohmann::json frame{{"tokens", std::move(array)}};
  if (finished) frame["finished"] = true;
  return frame.dump();
}

std::string finishedFrame() { return nlohmann::json{{"finished", true}}.dump(); }

std::string errorFrame(int code, const std::string& type, const std::string& message) {
  return nlohmann::json{{"error_code", code}, {"error_type", type}, {"error_message", message}}
      .dump();
}

std::optional<std::string> ConnectionRecord::header(const std::string& name) const {
  const auto lower = [](std::string s) {
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  for (const auto& [key, value] : headers) {
    // Header names are compared without regard to case, and the first match wins when a name is
    // repeated.
    if (lower(key) == lower(name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> ConnectionRecord::startMessage() const {
  for (const auto& message : messages) {
    if (!message.binary) return message.data;
  }
  return std::nullopt;
}

// One entry per binary message. When the server's keepAudio option is off the entries are empty
// strings, but their number still tells how many frames came.
std::vector<std::string> ConnectionRecord::audioFrames() const {
  std::vector<std::string> frames;
  for (const auto& message : messages) {
    if (message.binary) frames.push_back(message.data);
  }
  return frames;
}

// Text messages after the first, which startMessage() returns. For text A, audio, text B, text C
// this gives B and C.
std::vector<std::string> ConnectionRecord::controlMessages() const {
  std::vector<std::string> texts;
  bool seenStart = false;
  for (const auto& message : messages) {
    if (message.binary) continue;
    if (seenStart) texts.push_back(message.data);
    seenStart = true;
  }
  return texts;
}

// A live connection's handle for steps appended from the test.
class SessionControl {
 public:
  // The TLS and plain sessions are different types; this common base lets Impl keep handles to
  // both in one list.
  virtual ~SessionControl() = default;
  virtual void append(ServerStep step) = 0;
};

class SpeechTestServer::Impl {
 public:
  explicit Impl(Options options) : options_(std::move(options)) {
    if (options_.tls) {
      // The certificate has to be in the context before any handshake, so this comes before
      // accepting starts. Without TLS the certificates stay empty, and so does certificatePem().
      certificates_ = makeTestCertificates(options_.certificateNames);
      tlsContext_.use_certificate_chain(net::buffer(certificates_.serverCertificatePem));
      tlsContext_.use_private_key(net::buffer(certificates_.serverPrivateKeyPem),
                                  ssl::context::pem);
    }
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), options_.port);
    acceptor_.open(endpoint.protocol());
    // Lets a fixed port be bound again while connections of an earlier server on it still linger
    // in the system.
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    // Read back after binding, since with port 0 the system picks the number at that point.
    port_ = acceptor_.local_endpoint().port();
    // The first accept must be pending before the thread starts; run() returns at once when it has
    // no work. As the socket already listens, clients can connect as soon as the constructor
    // returns.
    accept();
    thread_ = std::thread([this] { context_.run(); });
  }

  ~Impl() {
    // Makes run() return without waiting for open connections or pauses, so the join does not hang
    // on them.
    context_.stop();
    thread_.join();
  }

  const Options& options() const { return options_; }
  std::uint16_t port() const { return port_; }
  const std::string& certificatePem() const { return certificates_.caCertificatePem; }

  void setScripts(std::vector<ConnectionScript> scripts) {
    std::lock_guard lock(mutex_);
    scripts_ = std::move(scripts);
  }

  void setScriptFactory(SpeechTestServer::ScriptFactory factory) {
    std::lock_guard lock(mutex_);
    factory_ = std::move(factory);
  }

  // Returns a copy so that the factory is called with the mutex free. A factory that asks the
  // server for its records would otherwise lock the same mutex twice and block.
  SpeechTestServer::ScriptFactory scriptFactory() const {
    std::lock_guard lock(mutex_);
    return factory_;
  }

  // Runs f on the shared records under the lock and wakes every waiter.
  template <class F>
  void update(F&& f) {
    {
      // The function runs with the mutex held, so it must not call other methods here that lock
      // it. The lock is released before the notification, so woken waiters can take it straight
      // away.
      std::lock_guard lock(mutex_);
      f(records_);
    }
    changed_.notify_all();
  }

  std::vector<ConnectionRecord> snapshot() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

  bool waitFor(const std::function<bool(const std::vector<ConnectionRecord>&)>& pred,
               std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate also runs with the mutex held: it must use the records it is given and not
    // call connectionCount() or connection(). It is tested before waiting, so a condition that
    // already holds returns at once.
    return changed_.wait_for(lock, timeout, [&] { return pred(records_); });
  }

  void perform(std::size_t connection, ServerStep step) {
    std::shared_ptr<SessionControl> session;
    {
      std::lock_guard lock(mutex_);
      // An unknown index or a session that is gone leaves the pointer empty, and the step is
      // dropped silently. The pointer keeps the session alive while the step is posted outside the
      // lock.
      if (connection < sessions_.size()) session = sessions_[connection].lock();
    }
    if (session) session->append(std::move(step));
  }

  ssl::context& tlsContext() { return tlsContext_; }
  net::io_context& context() { return context_; }

 private:
  void accept();
  template <class Session>
  void start(std::shared_ptr<Session> session);

  Options options_;
  TestCertificates certificates_;
  ssl::context tlsContext_{ssl::context::tls_server};
  net::io_context context_;
  tcp::acceptor acceptor_{context_};
  std::uint16_t port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<ConnectionScript> scripts_;
  SpeechTestServer::ScriptFactory factory_;
  // Grows by one per accepted connection and never shrinks, so a connection's index stays valid
  // for the server's life. sessions_ is filled in the same order and shares the index.
  std::vector<ConnectionRecord> records_;
  // Weak, so this list does not keep finished sessions alive. A session lives through the shared
  // pointers held by its pending operations.
  std::vector<std::weak_ptr<SessionControl>> sessions_;

  template <bool kTls>
  friend class ServerSession;
};

// One connection, from handshake to end. Except for append(), which posts its work, its methods
// run on the server's thread.
template <bool kTls>
class ServerSession : public SessionControl,
                      public std::enable_shared_from_this<ServerSession<kTls>> {
 public:
  void append(ServerStep step) override {
    net::post(server_.context(), [self = this->shared_from_this(), step = std::move(step)] {
      // With two steps done, step_ is 2 and adding one makes the size 3, so it starts here. If the
      // second were still running, step_ would be 1 and next() would reach the new step later.
      // Before the upgrade is accepted, steps just collect.
      self->script_.steps.push_back(step);
      // Idle: every earlier step has run, so nothing else will start this one.
      if (self->accepted_ && !self->done_ && !self->awaiting_ &&
          self->step_ + 1 == self->script_.steps.size()) {
        self->runStep();
      }
    });
  }

  using Socket = std::conditional_t<kTls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

  // makeStream() uses server_ for the TLS context, so server_ must stay declared before ws_.
  ServerSession(SpeechTestServer::Impl& server, tcp::socket socket, std::size_t index,
                ConnectionScript script)
      : server_(server),
        index_(index),
        script_(std::move(script)),
        ws_(makeStream(std::move(socket))),
        timer_(server.context()) {}

  void start() {
    if constexpr (kTls) {
      ws_.next_layer().async_handshake(ssl::stream_base::server,
                                       [self = this->shared_from_this()](const error_code& ec) {
                                         if (ec) return self->ended();
                                         self->readRequest();
                                       });
    } else {
      readRequest();
    }
  }

 private:
  websocket::stream<Socket> makeStream(tcp::socket socket) {
    if constexpr (kTls) {
      return websocket::stream<Socket>(std::move(socket), server_.tlsContext());
    } else {
      return websocket::stream<Socket>(std::move(socket));
    }
  }

  void readRequest() {
    // The request is read here, not by the WebSocket layer, so that its target and headers can be
    // recorded and the upgrade refused with a plain HTTP status.
    http::async_read(ws_.next_layer(), buffer_, request_,
                     [self = this->shared_from_this()](const error_code& ec, std::size_t) {
                       if (ec) return self->ended();
                       self->onRequest();
                     });
  }

  void onRequest() {
    if (auto factory = server_.scriptFactory()) {
      // The factory is called at this point, not on accept, because it needs the target. Its
      // script replaces the one chosen on accept, including refuseStatus and respond; only the
      // earlier steps are carried over.
      ConnectionScript made = factory(index_, std::string(request_.target()));
      // Steps a test appended before the upgrade came go after the made ones.
      for (auto& step : script_.steps) made.steps.push_back(std::move(step));
      script_ = std::move(made);
    }
    server_.update([&](auto& records) {
      auto& record = records[index_];
      record.target = std::string(request_.target());
      for (const auto& field : request_) {
        record.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      record.refusedWith = script_.refuseStatus;
    });
    if (script_.refuseStatus) {
      // The response is a member because it must outlive the asynchronous write. The connection is
      // dropped and marked as ended whether or not the write succeeds.
      response_.result(static_cast<unsigned>(*script_.refuseStatus));
      response_.version(11);
      response_.set(http::field::connection, "close");
      response_.set(http::field::content_type, "text/plain");
      response_.body() = "refused";
      response_.prepare_payload();
      http::async_write(ws_.next_layer(), response_,
                        [self = this->shared_from_this()](const error_code&, std::size_t) {
                          self->dropConnection();
                          self->ended();
                        });
      return;
    }
    // 64 MiB, that is 67,108,864 bytes. A longer message fails the read, which ends the
    // connection.
    ws_.read_message_max(64u << 20);
    ws_.async_accept(request_, [self = this->shared_from_this()](const error_code& ec) {
      if (ec) return self->ended();
      // Set before the first step so that later additions may start steps themselves. Reading
      // begins before the script and goes on during writes and pauses, so messages are recorded
      // whatever step is running.
      self->accepted_ = true;
      self->read();
      self->runStep();
    });
  }

  void read() {
    ws_.async_read(readBuffer_, [self = this->shared_from_this()](
                                    const error_code& ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(const error_code& ec) {
    if (ec) {
      if (ec == websocket::error::closed) {
        // A close frame without a code reads as 0 and leaves closeCode as it was. Other read
        // errors record no code, but they too mark the connection as ended.
        const int code = static_cast<int>(ws_.reason().code);
        server_.update([&](auto& records) {
          if (code != 0) records[index_].closeCode = code;
        });
      }
      return ended();
    }
    ReceivedMessage message{!ws_.got_text(), beast::buffers_to_string(readBuffer_.cdata())};
    // Empties the buffer; otherwise the next message would be appended to this one.
    readBuffer_.consume(readBuffer_.size());
    std::vector<ServerStep> answer;
    // Runs before the message is recorded, so whatever respond changes is in place when a waiter
    // first sees the message. It also gets the full audio, which may be cleared just below.
    if (script_.respond) answer = script_.respond(message);
    if (message.binary && !server_.options().keepAudio) message.data.clear();
    bool satisfied = false;
    server_.update([&](auto& records) {
      records[index_].messages.push_back(std::move(message));
      satisfied = awaiting_ && awaiting_(records[index_]);
    });
    if (satisfied) {
      // Cleared before moving on, because the next step may be another wait that sets it anew.
      awaiting_ = nullptr;
      next();
    }
    // Comes after the script has moved on, so answers queue behind the steps it still has. The
    // next read starts last, so messages are handled one at a time.
    appendSteps(std::move(answer));
    read();
  }

  // Appends on the server's thread; starts the first new step when every earlier one has run.
  void appendSteps(std::vector<ServerStep> steps) {
    if (steps.empty()) return;
    // Must be worked out before the steps are added. With step_ and size both 3, two answers make
    // the size 5; step 3 starts here and next() goes on to step 4.
    const bool idle = accepted_ && !done_ && !awaiting_ && step_ == script_.steps.size();
    for (auto& step : steps) script_.steps.push_back(std::move(step));
    if (idle) runStep();
  }

  // Starts one step; the step calls next() when it completes. This keeps a single write in
  // progress, as the WebSocket stream requires. Close and Drop do not call next(), so the script
  // stops there.
  void runStep() {
    if (done_ || step_ >= script_.steps.size()) return;
    std::visit([this](const auto& step) { perform(step); }, script_.steps[step_]);
  }

  void next() {
    ++step_;
    runStep();
  }

  void write(bool binary, const std::string& data) {
    ws_.binary(binary);
    ws_.async_write(net::buffer(data),
                    [self = this->shared_from_this()](const error_code& ec, std::size_t) {
                      // A failed write stops the script here; marking the connection as ended is
                      // left to the pending read.
                      if (!ec) self->next();
                    });
  }

  void perform(const step::SendText& step) { write(false, step.text); }
  void perform(const step::SendBinary& step) { write(true, step.data); }
  void perform(const step::AwaitMessages& step) {
    awaitUntil([count = step.count](const ConnectionRecord& record) {
      // Counts all messages since the connection began, text and binary, not just those that
      // arrive after this step starts.
      return record.messages.size() >= count;
    });
  }
  void perform(const step::AwaitText& step) {
    awaitUntil([text = step.text](const ConnectionRecord& record) {
      return std::ranges::any_of(record.messages, [&](const ReceivedMessage& message) {
        return !message.binary && message.data == text;
      });
    });
  }
  void awaitUntil(std::function<bool(const ConnectionRecord&)> condition) {
    bool satisfied = false;
    // The awaited message may have arrived during an earlier step, so the record is tested first.
    // Reads are handled on this same thread, so none can slip in between the test and storing the
    // condition.
    server_.update([&](auto& records) { satisfied = condition(records[index_]); });
    if (satisfied) return next();
    awaiting_ = std::move(condition);
  }
  void perform(const step::Pause& step) {
    timer_.expires_after(step.duration);
    timer_.async_wait([self = this->shared_from_this()](const error_code& ec) {
      if (!ec) self->next();
    });
  }
  void perform(const step::Close& step) {
    // Keeps later steps from starting once the close is under way. The ended flag is set by the
    // pending read when it fails, not by the close.
    done_ = true;
    ws_.async_close(
        websocket::close_reason(static_cast<websocket::close_code>(step.code), step.reason),
        [self = this->shared_from_this()](const error_code&) {});
  }
  void perform(const step::Drop&) {
    done_ = true;
    dropConnection();
  }

  void dropConnection() {
    // Goes straight to the TCP socket, so the client sees neither a WebSocket close frame nor a
    // TLS shutdown. Errors are ignored since the client may already have gone.
    auto& socket = beast::get_lowest_layer(ws_).socket();
    error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  // No new read follows, so the session is freed once its last pending operation lets go of it.
  void ended() {
    server_.update([&](auto& records) { records[index_].ended = true; });
  }

  SpeechTestServer::Impl& server_;
  std::size_t index_;
  ConnectionScript script_;
  websocket::stream<Socket> ws_;
  net::steady_timer timer_;
  beast::flat_buffer buffer_;
  beast::flat_buffer readBuffer_;
  http::request<http::string_body> request_;
  http::response<http::string_body> response_;
  // Index of the step now running or waiting; equal to the number of steps when the session is
  // idle.
  std::size_t step_ = 0;
  // Set while an await step holds up the script; onRead() tests it after recording each message.
  std::function<bool(const ConnectionRecord&)> awaiting_;
  bool done_ = false;
  bool accepted_ = false;
};

template <class Session>
void SpeechTestServer::Impl::start(std::shared_ptr<Session> session) {
  {
    std::lock_guard lock(mutex_);
    // Registered before the session starts, so perform() can find it from its first operation on.
    sessions_.push_back(session);
  }
  session->start();
}

void SpeechTestServer::Impl::accept() {
  acceptor_.async_accept([this](const error_code& ec, tcp::socket socket) {
    if (ec) return;
    std::size_t index = 0;
    ConnectionScript script;
    {
      std::lock_guard lock(mutex_);
      index = records_.size();
      records_.emplace_back();
      // Connections beyond the list repeat its last script: with two scripts, connection 5 uses
      // index 1. With no scripts set, the default one is used.
      if (!scripts_.empty()) script = scripts_[std::min(index, scripts_.size() - 1)];
    }
    changed_.notify_all();
    if (options_.tls) {
      start(std::make_shared<ServerSession<true>>(*this, std::move(socket), index,
                                                  std::move(script)));
    } else {
      start(std::make_shared<ServerSession<false>>(*this, std::move(socket), index,
                                                   std::move(script)));
    }
    // An accept takes one connection, so it is started again for the next.
    accept();
  });
}

SpeechTestServer::SpeechTestServer() : SpeechTestServer(Options{}) {}

SpeechTestServer::SpeechTestServer(Options options)
    : impl_(std::make_shared<Impl>(std::move(options))) {}

SpeechTestServer::~SpeechTestServer() = default;

std::uint16_t SpeechTestServer::port() const { return impl_->port(); }

std::string SpeechTestServer::url(const std::string& resource) const {
  const std::string host = impl_->options().tls ? "wss://localhost:" : "ws://127.0.0.1:";
  return host + std::to_string(port()) + resource;
}

std::string SpeechTestServer::certificatePem() const { return impl_->certificatePem(); }

void SpeechTestServer::setScripts(std::vector<ConnectionScript> scripts) {
  impl_->setScripts(std::move(scripts));
}

void SpeechTestServer::setScriptFactory(ScriptFactory factory) {
  impl_->setScriptFactory(std::move(factory));
}

void SpeechTestServer::perform(std::size_t connection, ServerStep step) {
  impl_->perform(connection, std::move(step));
}

std::size_t SpeechTestServer::connectionCount() const { return impl_->snapshot().size(); }

// A copy taken now, which later messages do not change. An index not reached yet gives an empty
// record instead of an error.
ConnectionRecord SpeechTestServer::connection(std::size_t index) const {
  const auto records = impl_->snapshot();
  return index < records.size() ? records[index] : ConnectionRecord{};
}

std::vector<ConnectionRecord> SpeechTestServer::connections() const { return impl_->snapshot(); }

bool SpeechTestServer::waitFor(
    const std::function<bool(const std::vector<ConnectionRecord>&)>& pred,
    std::chrono::milliseconds timeout) const {
  return impl_->waitFor(pred, timeout);
}

// Binary and text messages both count. A connection that has not arrived yet is waited for as
// well.
bool SpeechTestServer::waitForMessages(std::size_t index, std::size_t count,
                                       std::chrono::milliseconds timeout) const {
  return waitFor(
      [&](const auto& records) {
        return records.size() > index && records[index].messages.size() >= count;
      },
      timeout);
}

bool SpeechTestServer::waitForEnd(std::size_t index, std::chrono::milliseconds timeout) const {
  return waitFor(
      [&](const auto& records) { return records.size() > index && records[index].ended; }, timeout);
}

}  // namespace quor::test
