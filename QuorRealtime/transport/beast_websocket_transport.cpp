// Boost.Beast implementation of the websocket seam. Every connection runs on one process-wide
// I/O thread; all of a connection's state is touched only there, so the thread is its strand.

#include "QuorRealtime/transport/websocket_transport.h"

#include "core/log/log.h"
#include "core/session/enum_text.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <openssl/ssl.h>
#include <pthread.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace quor {

namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

// Owns the io_context and the one thread that runs it. The static in instance() is built on first
// use and shared by every connection, so a handler that blocks holds up all of them.
class IoThread {
 public:
  static IoThread& instance() {
    static IoThread thread;
    return thread;
  }
  net::io_context& context() { return context_; }

 private:
  // The work guard keeps run() from returning while nothing is pending. Without it the thread
  // could end before the first connection posts any work.
  IoThread() : guard_(net::make_work_guard(context_)), thread_([this] { run(); }) {}
  ~IoThread() {
    guard_.reset();
    context_.stop();
    thread_.join();
  }
  void run() {
    pthread_setname_np(pthread_self(), "quor-websocket");
    // After a handler throws, run() may be called again without a restart, so the loop resumes
    // with the next handler. A normal return follows the stop in the destructor and ends the
    // thread.
    for (;;) {
      try {
        context_.run();
        return;
      } catch (...) {
        // A handler that throws must not take every connection down with it.
      }
    }
  }

  // Declaration order matters: the guard refers to the context and the thread runs it, so the
  // context must be built first and the thread last.
  net::io_context context_;
  net::executor_work_guard<net::io_context::executor_type> guard_;
  std::thread thread_;
};

// The consumer's side of a connection: sink and completions stop being called once detached.
class Delivery {
 public:
  explicit Delivery(WebSocketEventSink sink) : sink_(std::move(sink)) {}

  // The sink runs with the mutex held, so detach() waits for an event in progress and none starts
  // after it returns. For the same reason the sink must not destroy the transport from inside a
  // call, since the destructor takes this mutex.
  void event(WebSocketEvent event) {
    std::lock_guard lock(mutex_);
    if (!detached_ && sink_) sink_(std::move(event));
  }
  // Completions belong to the sender and are answered even after detach, so an awaiting
  // sender is never left hanging.
  static void completion(const WebSocketSendCompletion& done, WebSocketSendResult result) {
    if (done) done(std::move(result));
  }
  void detach() {
    std::lock_guard lock(mutex_);
    detached_ = true;
    sink_ = nullptr;
  }

 private:
  std::mutex mutex_;
  bool detached_ = false;
  WebSocketEventSink sink_;
};

// What parseTarget() takes from the URL, in the std::string forms that Asio, OpenSSL and Beast
// expect.
struct Target {
  bool tls = false;
  std::string host;  // as it goes to resolution, SNI and certificate checks
  std::string port;
  std::string hostHeader;  // host[:port] as the Host header wants it
  std::string resource;    // path and query; never logged
};

// One queued message. The queue owns the bytes until the write has finished, and done is answered
// once, by whichever path removes the message from the queue.
struct Outgoing {
  bool binary = false;
  QByteArray data;
  WebSocketSendCompletion done;
};

QString describe(const error_code& ec) { return QString::fromStdString(ec.message()); }

// Lets the transport hold a plain or a TLS session through one pointer type, as the stream type is
// fixed at compile time.
class Session {
 public:
  virtual ~Session() = default;
  virtual void start(Target target, QList<WebSocketHeader> headers) = 0;
  virtual void send(Outgoing outgoing) = 0;
  virtual void close() = 0;
};

// One connection from name lookup to end. The steps run begin, onResolved, onConnected,
// onTlsHandshake for TLS, upgrade, onUpgrade and then the read loop, each started by the handler
// before it. The public methods only post to the I/O thread, which is why the state needs no lock.
// Each handler holds a shared pointer to the session, so it must be created by make_shared and
// lives as long as an operation is pending.
template <bool kTls>
class BeastSession final : public Session, public std::enable_shared_from_this<BeastSession<kTls>> {
 public:
  using Socket = std::conditional_t<kTls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;
  using Stream = websocket::stream<Socket>;

  BeastSession(std::shared_ptr<Delivery> delivery, WebSocketTransportOptions options,
               std::unique_ptr<ssl::context> tlsContext)
      : delivery_(std::move(delivery)),
        options_(std::move(options)),
        tlsContext_(std::move(tlsContext)),
        resolver_(IoThread::instance().context()),
        openTimer_(IoThread::instance().context()),
        ws_(makeStream()) {}

  void start(Target target, QList<WebSocketHeader> headers) override {
    net::post(IoThread::instance().context(),
              [self = this->shared_from_this(), target = std::move(target),
               headers = std::move(headers)]() mutable {
                self->begin(std::move(target), std::move(headers));
              });
  }

  void send(Outgoing outgoing) override {
    net::post(IoThread::instance().context(),
              [self = this->shared_from_this(), outgoing = std::move(outgoing)]() mutable {
                self->enqueue(std::move(outgoing));
              });
  }

  void close() override {
    net::post(IoThread::instance().context(),
              [self = this->shared_from_this()] { self->requestClose(); });
  }

 private:
  enum class State { idle, opening, open, ended };

  Stream makeStream() {
    if constexpr (kTls) {
      return Stream(IoThread::instance().context(), *tlsContext_);
    } else {
      return Stream(IoThread::instance().context());
    }
  }

  void begin(Target target, QList<WebSocketHeader> headers) {
    if (state_ != State::idle) return;
    // A close can be posted ahead of the start. requestClose() then only sets the flag, and the
    // cancelled outcome is reported here.
    if (closeRequested_) {
      finishOpen(
          WebSocketFailed{WebSocketFailure::cancelled, QStringLiteral("closed before open")});
      return;
    }
    state_ = State::opening;
    target_ = std::move(target);
    headers_ = std::move(headers);
    loopbackOnly_ = !target_.tls;
    openTimer_.expires_after(options_.openTimeout);
    // A cancelled wait completes with an error, so only a real expiry goes on. An expiry already
    // queued when the timer is cancelled still gets through, and onOpenTimeout() drops it by its
    // state check.
    openTimer_.async_wait([self = this->shared_from_this()](const error_code& ec) {
      if (!ec) self->onOpenTimeout();
    });
    resolver_.async_resolve(
        target_.host, target_.port,
        [self = this->shared_from_this()](const error_code& ec, tcp::resolver::results_type r) {
          self->onResolved(ec, std::move(r));
        });
  }

  // True when the open was given up while this step was pending.
  bool openAbandoned(const error_code& ec) {
    if (state_ != State::opening) return true;
    if (closeRequested_ || timedOut_) {
      finishOpen(
          timedOut_
              ? WebSocketFailed{WebSocketFailure::timedOut, QStringLiteral("open timed out")}
              : WebSocketFailed{WebSocketFailure::cancelled, QStringLiteral("closed before open")});
      return true;
    }
    (void)ec;
    return false;
  }

  void onResolved(const error_code& ec, tcp::resolver::results_type results) {
    if (openAbandoned(ec)) return;
    if (ec) {
      finishOpen(WebSocketFailed{WebSocketFailure::unreachable,
                                 QStringLiteral("name resolution failed: ") + describe(ec)});
      return;
    }
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : results) {
      // Plain ws may only ever reach this machine, whatever a name resolves to.
      if (loopbackOnly_ && !entry.endpoint().address().is_loopback()) continue;
      endpoints.push_back(entry.endpoint());
    }
    // A successful lookup yields at least one entry, so an empty list means that the loopback
    // filter dropped them all. For TLS nothing is filtered.
    if (endpoints.empty()) {
      finishOpen(WebSocketFailed{WebSocketFailure::insecureScheme,
                                 QStringLiteral("ws is allowed only to loopback addresses")});
      return;
    }
    // The endpoints are tried in order, and the handler sees an error only when none of them could
    // be connected.
    beast::get_lowest_layer(ws_).async_connect(
        endpoints, [self = this->shared_from_this()](const error_code& ec, const tcp::endpoint&) {
          self->onConnected(ec);
        });
  }

  void onConnected(const error_code& ec) {
    if (openAbandoned(ec)) return;
    if (ec) {
      finishOpen(WebSocketFailed{WebSocketFailure::unreachable,
                                 QStringLiteral("connect failed: ") + describe(ec)});
      return;
    }
    // Sends small frames at once instead of letting TCP hold them back to join them with later
    // data.
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
    if constexpr (kTls) {
      auto& tls = ws_.next_layer();
      error_code addressError;
      // The parse serves only as a test: an error means that the host is a name, and just then it
      // is sent as the server name.
      net::ip::make_address(target_.host, addressError);
      // SNI carries names only, never address literals.
      if (addressError && !SSL_set_tlsext_host_name(tls.native_handle(), target_.host.c_str())) {
        finishOpen(
            WebSocketFailed{WebSocketFailure::tls, QStringLiteral("cannot set server name")});
        return;
      }
      tls.set_verify_mode(ssl::verify_peer);
      // Verifying the chain alone would accept a valid certificate issued for another host. This
      // callback also ties the certificate to the host that was asked for.
      tls.set_verify_callback(ssl::host_name_verification(target_.host));
      tls.async_handshake(
          ssl::stream_base::client,
          [self = this->shared_from_this()](const error_code& ec) { self->onTlsHandshake(ec); });
    } else {
      upgrade();
    }
  }

  void onTlsHandshake(const error_code& ec) {
    if (openAbandoned(ec)) return;
    if (ec) {
      QString reason = QStringLiteral("tls handshake failed: ") + describe(ec);
      if constexpr (kTls) {
        // The handshake error is often a general one; the verify result adds the actual cause,
        // such as an expired certificate.
        const long verify = SSL_get_verify_result(ws_.next_layer().native_handle());
        if (verify != X509_V_OK) {
          reason += QStringLiteral(" (") +
                    QString::fromUtf8(X509_verify_cert_error_string(verify)) + QStringLiteral(")");
        }
      }
      finishOpen(WebSocketFailed{WebSocketFailure::tls, reason});
      return;
    }
    upgrade();
  }

  void upgrade() {
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = options_.openTimeout;
    // No idle limit and no pings: a peer that stays silent does not end the connection by itself.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    // set() replaces a field of the same name, so among duplicates in the list the last one wins.
    ws_.set_option(
        websocket::stream_base::decorator([headers = headers_](websocket::request_type& request) {
          for (const auto& header : headers) {
            request.set(beast::string_view(header.name.constData(), header.name.size()),
                        beast::string_view(header.value.constData(), header.value.size()));
          }
        }));
    // A larger message fails the read with message_too_big, which end() reports as its own cause.
    ws_.read_message_max(options_.maxMessageBytes);
    ws_.async_handshake(
        response_, target_.hostHeader, target_.resource,
        [self = this->shared_from_this()](const error_code& ec) { self->onUpgrade(ec); });
  }

  void onUpgrade(const error_code& ec) {
    if (openAbandoned(ec)) return;
    if (ec) {
      // The server answered, but not with a protocol switch. Its status is passed on, so a 401
      // arrives as a refusal with 401, while other errors become a handshake failure.
      if (ec == websocket::error::upgrade_declined && response_.result_int() != 0) {
        finishOpen(WebSocketRefused{static_cast<int>(response_.result_int())});
      } else {
        finishOpen(WebSocketFailed{WebSocketFailure::handshake,
                                   QStringLiteral("upgrade failed: ") + describe(ec)});
      }
      return;
    }
    openTimer_.cancel();
    state_ = State::open;
    // From here the handshake timeout bounds only our closing handshake.
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = options_.closeTimeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    // Opened is delivered before the first read starts, so it precedes every message.
    delivery_->event(WebSocketOpened{});
    read();
  }

  void onOpenTimeout() {
    if (state_ != State::opening) return;
    timedOut_ = true;
    abortPending();
  }

  // The single exit for an open that did not succeed. The state becomes ended before the abort, so
  // handlers woken by it find nothing left to do and exactly one outcome is delivered. A cancelled
  // open is not logged, as the caller asked for it.
  void finishOpen(WebSocketEvent outcome) {
    const auto* failed = std::get_if<WebSocketFailed>(&outcome);
    if (failed && failed->failure != WebSocketFailure::cancelled) {
      log::info(Log::realtime(), "websocket open failed: %1", pub(failed->reason));
    }
    state_ = State::ended;
    openTimer_.cancel();
    abortPending();
    delivery_->event(std::move(outcome));
  }

  // Reports nothing itself. Cancelling the lookup and closing the socket makes the pending step
  // complete, and while the session is still opening, that step's handler delivers the outcome
  // through openAbandoned().
  void abortPending() {
    error_code ignored;
    resolver_.cancel();
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](const error_code& ec, std::size_t) {
      self->onRead(ec);
    });
  }

  void onRead(const error_code& ec) {
    if (ec) {
      end(ec);
      return;
    }
    const auto data = buffer_.cdata();
    QByteArray bytes(static_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    // The bytes have been copied out. Left in the buffer, they would be joined with the next
    // message.
    buffer_.consume(buffer_.size());
    if (ws_.got_text()) {
      delivery_->event(WebSocketText{std::move(bytes)});
    } else {
      delivery_->event(WebSocketBinary{std::move(bytes)});
    }
    // The next read starts only after the sink has returned. Messages thus keep their order, and
    // there is one read at a time.
    read();
  }

  // Reached from the read loop on any read error, which makes the loop the one place where an open
  // connection's end is reported.
  void end(const error_code& ec) {
    if (state_ == State::ended) return;
    state_ = State::ended;
    WebSocketClosed closed;
    // After our own close the peer's frame may be consumed by the close operation, which
    // leaves the read with another error; the recorded reason still tells that it came.
    const auto code = ws_.reason().code;
    if (ec == websocket::error::closed || code != websocket::close_code::none) {
      closed.cause = WebSocketEndCause::closeFrame;
      // A close frame need not carry a status. The cause is then closeFrame and no code is filled
      // in.
      if (code != websocket::close_code::none) closed.code = static_cast<int>(code);
    } else if (ec == websocket::error::message_too_big) {
      closed.cause = WebSocketEndCause::messageTooBig;
    }
    // The frame being written must stay, since the write still reads its bytes. Closing the socket
    // below makes that write complete, and onWritten() then answers it, possibly after the closed
    // event.
    failQueued(QStringLiteral("connection closed"), /*keepInFlight=*/writing_);
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    delivery_->event(closed);
  }

  void enqueue(Outgoing outgoing) {
    if (state_ != State::open || closeRequested_) {
      delivery_->completion(
          outgoing.done,
          std::unexpected(WebSocketSendError{QStringLiteral("connection is not open")}));
      return;
    }
    queue_.push_back(std::move(outgoing));
    // Beast allows one message write at a time, so a frame that arrives during a write waits until
    // onWritten() starts it.
    if (!writing_) writeNext();
  }

  void writeNext() {
    writing_ = true;
    // The buffer points into the queued frame without copying. The reference stays valid because
    // adding or removing at the back of a deque does not move its front, and the front is popped
    // only in onWritten().
    const Outgoing& front = queue_.front();
    ws_.binary(front.binary);
    ws_.async_write(
        net::buffer(front.data.constData(), static_cast<std::size_t>(front.data.size())),
        [self = this->shared_from_this()](const error_code& ec, std::size_t) {
          self->onWritten(ec);
        });
  }

  void onWritten(const error_code& ec) {
    writing_ = false;
    Outgoing done = std::move(queue_.front());
    queue_.pop_front();
    // A failed write answers only its own frame and does not end the session; that is left to the
    // read loop.
    if (ec) {
      delivery_->completion(
          done.done,
          std::unexpected(WebSocketSendError{QStringLiteral("send failed: ") + describe(ec)}));
    } else {
      delivery_->completion(done.done, {});
    }
    if (queue_.empty()) return;
    if (state_ == State::open && !closeRequested_) {
      writeNext();
    } else {
      failQueued(QStringLiteral("connection closed"), false);
    }
  }

  // Fails every queued frame except, when asked, the one being written (its handler answers it).
  void failQueued(const QString& reason, bool keepInFlight) {
    // With three frames queued and the first being written, keep is 1: the last two are failed,
    // newest first, and the front stays. With keepInFlight false the queue is emptied.
    const std::size_t keep = keepInFlight && !queue_.empty() ? 1 : 0;
    while (queue_.size() > keep) {
      Outgoing outgoing = std::move(queue_.back());
      queue_.pop_back();
      delivery_->completion(outgoing.done, std::unexpected(WebSocketSendError{reason}));
    }
  }

  // Acts once. While opening, the aborted step reports the cancellation. Once open, the state
  // stays open until the read loop ends, so messages may still be delivered, but the flag already
  // makes enqueue() turn new frames away.
  void requestClose() {
    if (closeRequested_) return;
    closeRequested_ = true;
    switch (state_) {
      case State::idle:
      case State::ended:
        return;
      case State::opening:
        abortPending();
        return;
      case State::open:
        failQueued(QStringLiteral("connection closed"), writing_);
        // Beast lets a close run beside one pending read and one pending write. Its duration is
        // bounded by the closeTimeout set in onUpgrade().
        ws_.async_close(websocket::close_reason(websocket::close_code::going_away),
                        [self = this->shared_from_this()](const error_code& ec) {
                          // The read loop reports the end once the peer answers; when the
                          // close failed or timed out, make sure it does not wait on.
                          if (ec && self->state_ != State::ended) {
                            error_code ignored;
                            beast::get_lowest_layer(self->ws_).socket().close(ignored);
                          }
                        });
        return;
    }
  }

  std::shared_ptr<Delivery> delivery_;
  WebSocketTransportOptions options_;
  // Must be declared before ws_, which is built from it. It is null for a plain session, where
  // makeStream() does not touch it.
  std::unique_ptr<ssl::context> tlsContext_;
  tcp::resolver resolver_;
  net::steady_timer openTimer_;
  Stream ws_;
  Target target_;
  QList<WebSocketHeader> headers_;
  websocket::response_type response_;
  beast::flat_buffer buffer_;
  std::deque<Outgoing> queue_;
  State state_ = State::idle;
  bool writing_ = false;
  bool closeRequested_ = false;
  // Tells a timeout from a requested close, since both abort the pending step in the same way.
  bool timedOut_ = false;
  bool loopbackOnly_ = false;
};

// Builds a client context that needs at least TLS 1.2 and a verified peer. The extra authority is
// added to the system's trust store and does not replace it. Failures come back as text, including
// the exceptions that creating the context can throw.
std::expected<std::unique_ptr<ssl::context>, QString> makeTlsContext(const QByteArray& extraCaPem) {
  try {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    error_code ec;
    context->set_default_verify_paths(ec);
    if (ec) return std::unexpected(QStringLiteral("cannot load the system trust store"));
    if (!extraCaPem.isEmpty()) {
      context->add_certificate_authority(
          net::buffer(extraCaPem.constData(), static_cast<std::size_t>(extraCaPem.size())), ec);
      if (ec) return std::unexpected(QStringLiteral("cannot read the extra certificate authority"));
    }
    context->set_verify_mode(ssl::verify_peer);
    return context;
  } catch (const std::exception&) {
    return std::unexpected(QStringLiteral("cannot create the tls context"));
  }
}

// Checks the URL and splits it up without any network access. The loopback test here sees only the
// host's text; onResolved() repeats it on the resolved addresses. A fragment is dropped, as
// neither the path nor the query contains it.
std::expected<Target, WebSocketFailed> parseTarget(const QUrl& url) {
  const auto invalid = [](const char* why) {
    return std::unexpected(WebSocketFailed{WebSocketFailure::invalidUrl, QString::fromUtf8(why)});
  };
  if (!url.isValid() || url.host().isEmpty()) return invalid("not a websocket url with a host");
  const QString scheme = url.scheme().toLower();
  Target target;
  if (scheme == QLatin1String("wss")) {
    target.tls = true;
  } else if (scheme != QLatin1String("ws")) {
    return invalid("scheme is neither ws nor wss");
  }
  const QString host = url.host(QUrl::FullyEncoded);
  if (!target.tls && !isLoopbackHost(host)) {
    return std::unexpected(WebSocketFailed{WebSocketFailure::insecureScheme,
                                           QStringLiteral("ws is allowed only to loopback hosts")});
  }
  const int defaultPort = target.tls ? 443 : 80;
  const int port = url.port(defaultPort);
  target.host = host.toStdString();
  target.port = std::to_string(port);
  // QUrl returns an IPv6 host without brackets, so a colon can only mean such a literal. The Host
  // header needs the brackets back, while resolution takes the bare form.
  const bool ipv6 = host.contains(QLatin1Char(':'));
  target.hostHeader = ipv6 ? "[" + target.host + "]" : target.host;
  // The port is named only when it differs from the scheme's default: wss on 443 sends the host
  // alone, wss on 8443 appends :8443.
  if (port != defaultPort) target.hostHeader += ":" + target.port;
  QString resource = url.path(QUrl::FullyEncoded);
  if (resource.isEmpty()) resource = QStringLiteral("/");
  if (url.hasQuery()) resource += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
  target.resource = resource.toStdString();
  return target;
}

// A CR or LF in a header would let a value smuggle further header lines into the upgrade.
bool headersAreClean(const QList<WebSocketHeader>& headers) {
  const auto clean = [](const QByteArray& bytes, bool isName) {
    for (const char c : bytes) {
      // Where char is signed, bytes from 0x80 up would be negative and count as control characters
      // without this cast.
      const auto u = static_cast<unsigned char>(c);
      // Control characters are refused, with one exception: a tab may stand in a value but not in
      // a name.
      if (u < 0x20 ? c != '\t' || isName : u == 0x7f) return false;
      if (isName && (c == ':' || c == ' ')) return false;
    }
    return true;
  };
  for (const auto& header : headers) {
    if (header.name.isEmpty() || !clean(header.name, true) || !clean(header.value, false)) {
      return false;
    }
  }
  return true;
}

// The thread-safe front of one connection attempt. It validates on the caller's thread and hands
// the rest to a session. Every outcome, even of a bad URL, is posted to the I/O thread, so the
// sink is never called from inside open().
class BeastWebSocketTransport final : public WebSocketTransport {
 public:
  BeastWebSocketTransport(WebSocketEventSink sink, WebSocketTransportOptions options)
      : delivery_(std::make_shared<Delivery>(std::move(sink))), options_(std::move(options)) {}

  ~BeastWebSocketTransport() override {
    // Detaching comes first, so no event reaches the sink once the destructor has passed this
    // line. The session outlives the transport until its pending handlers have run.
    delivery_->detach();
    std::lock_guard lock(mutex_);
    if (session_) session_->close();
  }

  void open(const QUrl& url, const QList<WebSocketHeader>& headers) override {
    std::lock_guard lock(mutex_);
    // A transport opens once; a further call is ignored and yields no event.
    if (opened_) return;
    opened_ = true;
    auto target = parseTarget(url);
    if (!target) {
      deliverLater(target.error());
      return;
    }
    if (!headersAreClean(headers)) {
      deliverLater(WebSocketFailed{WebSocketFailure::invalidHeader,
                                   QStringLiteral("header with control characters")});
      return;
    }
    if (target->tls) {
      auto context = makeTlsContext(options_.extraCaPem);
      if (!context) {
        deliverLater(WebSocketFailed{WebSocketFailure::tls, context.error()});
        return;
      }
      session_ = std::make_shared<BeastSession<true>>(delivery_, options_, std::move(*context));
    } else {
      session_ = std::make_shared<BeastSession<false>>(delivery_, options_, nullptr);
    }
    // A close() that came before there was a session is made up for here. Posted ahead of the
    // start, it lets begin() report the open as cancelled.
    if (closed_) session_->close();
    session_->start(std::move(*target), headers);
  }

  void sendText(QByteArray text, WebSocketSendCompletion done) override {
    send(Outgoing{false, std::move(text), std::move(done)});
  }

  void sendBinary(QByteArray data, WebSocketSendCompletion done) override {
    send(Outgoing{true, std::move(data), std::move(done)});
  }

  void close() override {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (session_) session_->close();
  }

 private:
  void send(Outgoing outgoing) {
    std::lock_guard lock(mutex_);
    if (session_) {
      session_->send(std::move(outgoing));
      return;
    }
    // Posted and not called directly, so the completion runs neither inside the sender's call nor
    // under the mutex, which it may need for another send.
    net::post(
        IoThread::instance().context(), [delivery = delivery_, done = std::move(outgoing.done)] {
          delivery->completion(
              done, std::unexpected(WebSocketSendError{QStringLiteral("connection is not open")}));
        });
  }

  void deliverLater(WebSocketEvent event) {
    net::post(IoThread::instance().context(),
              [delivery = delivery_, event = std::move(event)]() mutable {
                delivery->event(std::move(event));
              });
  }

  std::shared_ptr<Delivery> delivery_;
  WebSocketTransportOptions options_;
  std::mutex mutex_;  // open, send and close may come from different threads
  std::shared_ptr<Session> session_;
  bool opened_ = false;
  bool closed_ = false;
};

}  // namespace

constexpr EnumCase<WebSocketFailure> kWebSocketFailureNames[] = {
    {WebSocketFailure::invalidUrl, u"invalidUrl"},
    {WebSocketFailure::invalidHeader, u"invalidHeader"},
    {WebSocketFailure::insecureScheme, u"insecureScheme"},
    {WebSocketFailure::unreachable, u"unreachable"},
    {WebSocketFailure::tls, u"tls"},
    {WebSocketFailure::handshake, u"handshake"},
    {WebSocketFailure::timedOut, u"timedOut"},
    {WebSocketFailure::cancelled, u"cancelled"},
};

QString toString(WebSocketFailure failure) { return enumName(kWebSocketFailureNames, failure); }

constexpr EnumCase<WebSocketEndCause> kWebSocketEndCauseNames[] = {
    {WebSocketEndCause::closeFrame, u"closeFrame"},
    {WebSocketEndCause::dropped, u"dropped"},
    {WebSocketEndCause::messageTooBig, u"messageTooBig"},
};

QString toString(WebSocketEndCause cause) { return enumName(kWebSocketEndCauseNames, cause); }

// True for the events after which no other follows; the connection layer ends its event stream on
// them.
bool isTerminal(const WebSocketEvent& event) {
  return std::holds_alternative<WebSocketRefused>(event) ||
         std::holds_alternative<WebSocketFailed>(event) ||
         std::holds_alternative<WebSocketClosed>(event);
}

// Judges the text alone, with no lookup: any other name is refused even if it would resolve to
// this machine. Brackets are removed first because make_address() does not accept them.
bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QString literal = host;
  if (literal.startsWith(QLatin1Char('[')) && literal.endsWith(QLatin1Char(']'))) {
    literal = literal.mid(1, literal.size() - 2);
  }
  error_code ec;
  const auto address = net::ip::make_address(literal.toStdString(), ec);
  return !ec && address.is_loopback();
}

std::unique_ptr<WebSocketTransport> makeWebSocketTransport(WebSocketEventSink sink,
                                                           WebSocketTransportOptions options) {
  return std::make_unique<BeastWebSocketTransport>(std::move(sink), std::move(options));
}

}  // namespace quor
