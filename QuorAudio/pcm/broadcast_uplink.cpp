/*
 * Converts incoming PCM to 16-bit chunks and sends them as frames over a local socket, with a
 * hello first and, on some endings, a bye last. Audio enters through append, passes the converter
 * and chunker, and reaches the transport through writeFrame; tick retries unsent bytes, reads the
 * peer's frames and watches its heartbeat. One lock guards the connection state, the send queue
 * and the converter, and the clock, footprint and transport send and receive functions run while
 * it is held, so they must not call back into the uplink. The first ending wins, and finished_
 * then turns later calls into no-ops.
 */
#include "QuorAudio/pcm/broadcast_uplink.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <span>

namespace quor {

static_assert(std::endian::native == std::endian::little,
              "pcm frames carry the converter's samples as they are in memory");

QString messageKey(BroadcastUplink::Finish finish) {
  // Only the case where no connection was made has its own message; the other endings share one.
  return finish == BroadcastUplink::Finish::noApp ? QStringLiteral("broadcastOpenApp")
                                                  : QStringLiteral("broadcastStopped");
}

QString toString(BroadcastUplink::Finish finish) {
  switch (finish) {
    case BroadcastUplink::Finish::noApp:
      return QStringLiteral("noApp");
    case BroadcastUplink::Finish::stoppedByApp:
      return QStringLiteral("stoppedByApp");
    case BroadcastUplink::Finish::heartbeatLost:
      return QStringLiteral("heartbeatLost");
    case BroadcastUplink::Finish::connectionClosed:
      return QStringLiteral("connectionClosed");
    case BroadcastUplink::Finish::unsupportedFormat:
      break;
  }
  return QStringLiteral("unsupportedFormat");
}

namespace {

// Shared by the four transport functions, so copies of a transport use one connection, and the
// descriptor is closed at the latest when the last copy goes.
struct Socket {
  std::mutex lock;
  QString path;
  int descriptor = -1;
  ~Socket() { UnixSocket::close(descriptor); }
};

}  // namespace

BroadcastUplink::Transport BroadcastUplink::Transport::socket(const QString& path) {
  auto socket = std::make_shared<Socket>();
  socket->path = path;
  Transport transport;
  transport.connect = [socket] {
    std::lock_guard guard(socket->lock);
    // An open connection is kept, so connecting again just reports success.
    if (socket->descriptor < 0) {
      if (auto descriptor = UnixSocket::connect(socket->path)) socket->descriptor = *descriptor;
    }
    return socket->descriptor >= 0;
  };
  transport.send = [socket](const QByteArray& bytes) {
    std::lock_guard guard(socket->lock);
    if (socket->descriptor < 0) return UnixSocket::Sent::closed();
    return UnixSocket::send(socket->descriptor, bytes);
  };
  transport.receive = [socket] {
    std::lock_guard guard(socket->lock);
    if (socket->descriptor < 0) return UnixSocket::Received::closed();
    // A zero wait, because tick calls this with the uplink's lock held and append would otherwise
    // be held up.
    return UnixSocket::receive(socket->descriptor, Duration::zero());
  };
  transport.close = [socket] {
    int descriptor = -1;
    {
      std::lock_guard guard(socket->lock);
      descriptor = socket->descriptor;
      // Cleared under the lock, so a send or receive that follows sees a closed connection instead
      // of a descriptor number that may already be reused.
      socket->descriptor = -1;
    }
    UnixSocket::close(descriptor);
  };
  return transport;
}

// Accepts packed linear PCM, mono or stereo, as little-endian 32-bit float or as signed 16-bit in
// either byte order. Other layouts give nullopt, which append turns into an unsupported-format
// ending.
std::optional<BroadcastUplink::Input> BroadcastUplink::Input::from(
    const AudioStreamDescription& d) {
  using D = AudioStreamDescription;
  if (d.formatID != D::linearPCM || !(d.sampleRate > 0) || !std::isfinite(d.sampleRate)) {
    return std::nullopt;
  }
  if (d.channelsPerFrame != 1 && d.channelsPerFrame != 2) {
    return std::nullopt;
  }
  const bool stereo = d.channelsPerFrame == 2;
  const bool nonInterleaved = (d.formatFlags & D::isNonInterleaved) != 0;
  Input input;
  input.sampleRate = d.sampleRate;
  input.channels = d.channelsPerFrame;
  int bytesPerSample = 0;
  if (d.bitsPerChannel == 32) {
    // Separate channel buffers are refused only for stereo: with one channel both layouts are the
    // same in memory.
    if ((d.formatFlags & D::isFloat) == 0 || (d.formatFlags & D::isPacked) == 0 ||
        (d.formatFlags & D::isBigEndian) != 0 || (stereo && nonInterleaved)) {
      return std::nullopt;
    }
    input.isFloat = true;
    bytesPerSample = 4;
  } else if (d.bitsPerChannel == 16) {
    const std::uint32_t kinds = d.formatFlags & (D::isFloat | D::isSignedInteger | D::isPacked);
    // An exact match on the three bits: signed and packed must be set and float must be clear.
    if (kinds != (D::isSignedInteger | D::isPacked) || (stereo && nonInterleaved)) {
      return std::nullopt;
    }
    input.bigEndian = (d.formatFlags & D::isBigEndian) != 0;
    bytesPerSample = 2;
  } else {
    return std::nullopt;
  }
  input.bytesPerFrame = static_cast<int>(d.channelsPerFrame) * bytesPerSample;
  // Zero is taken as not stated. Otherwise the size must agree with the computed one, for example
  // 2 channels * 2 bytes = 4.
  if (d.bytesPerFrame != 0 && d.bytesPerFrame != static_cast<std::uint32_t>(input.bytesPerFrame)) {
    return std::nullopt;
  }
  if (d.framesPerPacket > 1) {
    return std::nullopt;
  }
  // A slice is one second of audio rounded up to whole frames: 44100 Hz gives 44100 and 22050.5 Hz
  // gives 22051. The upper limit keeps the cast to 32 bits in range.
  const double slice = std::ceil(d.sampleRate);
  if (slice < 1 || slice >= 4294967296.0) {
    return std::nullopt;
  }
  input.framesPerSlice = static_cast<std::uint32_t>(slice);
  return input;
}

BroadcastUplink::BroadcastUplink(Transport transport, std::function<Duration()> now,
                                 std::function<void(Duration)> sleep,
                                 std::function<std::uint32_t()> footprintKB,
                                 std::function<void(Finish)> onFinish)
    : transport_(std::move(transport)),
      now_(std::move(now)),
      sleep_(std::move(sleep)),
      footprintKB_(std::move(footprintKB)),
      onFinish_(std::move(onFinish)) {}

BroadcastUplink::~BroadcastUplink() = default;

// Blocks its thread, trying to connect until the window has passed; at least one attempt is made.
// Connecting and sleeping happen without the lock, so the uplink can be finished meanwhile. A
// second call returns at once.
void BroadcastUplink::start() {
  {
    std::lock_guard guard(lock_);
    if (started_ || finished_) return;
    started_ = true;
  }
  const Duration deadline = now_() + connectWindow;
  for (;;) {
    if (transport_.connect()) {
      std::unique_lock guard(lock_);
      // The uplink may have been finished while connect was running. Its close may then have come
      // before this connection existed, so the connection is closed here.
      if (finished_) {
        guard.unlock();
        transport_.close();
        return;
      }
      connected_ = true;
      // Both clocks start at the connection, giving the peer a full timeout for its first
      // heartbeat.
      lastHeartbeat_ = now_();
      lastFootprint_ = lastHeartbeat_;
      // Sent under the same lock hold that sets connected_, so no audio frame can get ahead of the
      // hello.
      const auto written =
          writeFrame(BroadcastWire::encode(BroadcastFrame::hello(BroadcastWire::version)), false);
      // finishUplink takes the lock itself, so it must be released first.
      guard.unlock();
      if (written == WriteResult::closed) finishUplink(Finish::connectionClosed, false);
      return;
    }
    if (!(now_() < deadline)) {
      finishUplink(Finish::noApp, false);
      return;
    }
    {
      std::lock_guard guard(lock_);
      if (finished_) return;
    }
    sleep_(connectRetry);
  }
}

// Sends the started frame to its end, then the queued ones in order. The caller holds the lock.
// Idle means nothing is left, waiting means the transport took less than offered, and closed means
// it can take no more.
BroadcastUplink::FlushResult BroadcastUplink::flushPending() {
  for (;;) {
    if (pending_.isEmpty()) {
      if (queued_.empty()) return FlushResult::idle;
      pending_ = std::move(queued_.front());
      queued_.pop_front();
    }
    const auto sent = transport_.send(pending_);
    const auto* written = std::get_if<UnixSocket::Sent::Written>(&sent.value);
    if (written == nullptr) return FlushResult::closed;
    if (written->count <= 0) return FlushResult::waiting;
    if (written->count < pending_.size()) {
      // Only the unsent tail is kept: if 60 of 100 bytes went out, the next call continues with
      // the other 40, so the peer still receives a whole frame.
      pending_.remove(0, written->count);
      return FlushResult::waiting;
    }
    pending_.clear();
  }
}

// Frames must not mix on the stream, so a new one is sent directly only when nothing is left of
// earlier ones. If a flush can't clear them, the frame is dropped or queued whole, as dropIfBusy
// says. A frame accepted but only partly sent stays in pending_ and reports waiting, not dropped.
BroadcastUplink::WriteResult BroadcastUplink::writeFrame(QByteArray bytes, bool dropIfBusy) {
  const auto sendNow = [&] {
    pending_ = std::move(bytes);
    switch (flushPending()) {
      case FlushResult::idle:
        return WriteResult::sent;
      case FlushResult::waiting:
        return WriteResult::waiting;
      case FlushResult::closed:
        break;
    }
    return WriteResult::closed;
  };
  if (pending_.isEmpty() && queued_.empty()) {
    return sendNow();
  }
  if (flushPending() == FlushResult::closed) {
    return WriteResult::closed;
  }
  if (pending_.isEmpty() && queued_.empty()) {
    return sendNow();
  }
  if (dropIfBusy) {
    return WriteResult::dropped;
  }
  queued_.push_back(std::move(bytes));
  return WriteResult::waiting;
}

bool BroadcastUplink::configure(const Input& input) {
  const PcmFormat format{input.sampleRate, static_cast<int>(input.channels),
                         input.isFloat ? PcmSampleType::float32 : PcmSampleType::int16, true};
  // Created before the members are touched, so a failure leaves the earlier setup as it was.
  auto converter = PCMConverter::create(format, input.framesPerSlice);
  if (!converter) {
    return false;
  }
  input_ = input;
  converter_ = std::move(*converter);
  // A partial chunk of an earlier format goes with its chunker.
  chunker_ = std::make_unique<PCMChunker>(
      samplesPerChunk, [this](std::span<const std::int16_t> samples) { sendChunk(samples); });
  // Room for one full slice, needed only for big-endian input; append writes into it without a
  // bounds check.
  swapped_.assign(
      input.bigEndian ? static_cast<std::size_t>(input.framesPerSlice) * input.channels : 0, 0);
  return true;
}

void BroadcastUplink::sendChunk(std::span<const std::int16_t> samples) {
  if (writeClosed_) return;
  QByteArray bytes(reinterpret_cast<const char*>(samples.data()),
                   static_cast<qsizetype>(samples.size_bytes()));
  // Audio may be dropped when the peer reads too slowly, so a backlog does not grow with late
  // sound. Control frames pass false and are queued instead.
  const auto written =
      writeFrame(BroadcastWire::encode(BroadcastFrame::pcm(std::move(bytes))), true);
  if (written == WriteResult::closed) {
    // The chunker calls this from inside append, with the lock held, so the uplink can't be
    // finished here. The flag stops further chunks and lets append finish after unlocking.
    writeClosed_ = true;
  } else if (written == WriteResult::dropped) {
    ++dropped_;
  }
}

void BroadcastUplink::append(const void* data, std::size_t byteCount,
                             const AudioStreamDescription& format) {
  if (data == nullptr || byteCount == 0) return;
  std::unique_lock guard(lock_);
  if (finished_ || !connected_) return;
  const auto input = Input::from(format);
  bool supported = input.has_value();
  // The converter and chunker are kept while the format stays the same, so a partial chunk carries
  // over from one call to the next.
  if (supported && !(input == input_ && converter_ && chunker_)) {
    supported = configure(*input);
  }
  if (!supported) {
    guard.unlock();
    finishUplink(Finish::unsupportedFormat, true);
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  const std::size_t frameBytes = static_cast<std::size_t>(input->bytesPerFrame);
  // Whole frames only: 10 bytes of 4-byte frames give 2 frames, and the last 2 bytes are ignored.
  const std::size_t frames = byteCount / frameBytes;
  bool conversionFailed = false;
  bool closedWrite = false;
  for (std::size_t done = 0; done < frames;) {
    // The converter was created for at most framesPerSlice frames, so longer input is cut: 100000
    // frames at 48000 Hz go as 48000, 48000 and 4000.
    const std::size_t count = std::min<std::size_t>(frames - done, input->framesPerSlice);
    const unsigned char* slice = bytes + done * frameBytes;
    if (input->bigEndian) {
      const std::size_t samples = count * input->channels;
      for (std::size_t i = 0; i < samples; ++i) {
        std::uint16_t raw = 0;
        // Copied by bytes because the input pointer need not be aligned for 16-bit reads.
        std::memcpy(&raw, slice + 2 * i, 2);
        swapped_[i] = static_cast<std::int16_t>(std::byteswap(raw));
      }
      slice = reinterpret_cast<const unsigned char*>(swapped_.data());
    }
    const AudioBufferView view{slice, input->channels,
                               static_cast<std::uint32_t>(count * frameBytes)};
    const PcmBufferList list{std::span(&view, 1), static_cast<std::uint32_t>(count)};
    auto converted = converter_->convert(list);
    if (!converted) {
      conversionFailed = true;
      break;
    }
    chunker_->append(*converted);
    if (writeClosed_) {
      closedWrite = true;
      break;
    }
    done += count;
  }
  guard.unlock();
  if (conversionFailed) {
    // The connection still works in this case, so a bye is sent; after a closed write there is
    // nobody to send it to.
    finishUplink(Finish::unsupportedFormat, true);
  } else if (closedWrite) {
    finishUplink(Finish::connectionClosed, false);
  }
}

// Meant to be called repeatedly: unsent bytes, incoming frames, the heartbeat timeout and the
// footprint report move on only here or when something is written. An ending is noted in reason
// and carried out after the lock is released.
void BroadcastUplink::tick() {
  std::optional<Finish> reason;
  {
    std::lock_guard guard(lock_);
    if (finished_ || !connected_) return;
    if (flushPending() == FlushResult::closed) {
      reason = Finish::connectionClosed;
    } else {
      const auto received = transport_.receive();
      if (std::holds_alternative<UnixSocket::Received::Closed>(received.value)) {
        reason = Finish::connectionClosed;
      } else if (const auto* bytes = std::get_if<UnixSocket::Received::Bytes>(&received.value)) {
        decoder_.append(bytes->data);
        // One read may hold several frames or part of one, so frames are taken until the decoder
        // has no complete one left. A decoding error ends the uplink as a closed connection, and
        // frames other than stop and heartbeat are skipped.
        while (!reason) {
          auto next = decoder_.next();
          if (!next) {
            reason = Finish::connectionClosed;
          } else if (!*next) {
            break;
          } else if ((*next)->is<BroadcastFrame::Stop>()) {
            reason = Finish::stoppedByApp;
          } else if ((*next)->is<BroadcastFrame::Heartbeat>()) {
            lastHeartbeat_ = now_();
          }
        }
      }
      if (!reason) {
        const Duration now = now_();
        // Checked after reading, so a heartbeat that arrived just now still counts.
        if (now - lastHeartbeat_ >= heartbeatTimeout) {
          reason = Finish::heartbeatLost;
        } else if (now - lastFootprint_ >= footprintInterval) {
          lastFootprint_ = now;
          if (writeFrame(BroadcastWire::encode(BroadcastFrame::footprint(footprintKB_())), false) ==
              WriteResult::closed) {
            reason = Finish::connectionClosed;
          }
        }
      }
    }
  }
  if (reason) finishUplink(*reason, false);
}

// Called with the lock held and returns with it held, but lets it go while sleeping. finished_
// must already be set, so that append and tick add nothing in those gaps. What is still unsent at
// the time limit is given up.
void BroadcastUplink::drainBeforeClose(std::unique_lock<std::mutex>& guard) {
  const Duration deadline = now_() + byeFlushLimit;
  while (!pending_.isEmpty() || !queued_.empty()) {
    if (flushPending() != FlushResult::waiting || !(now_() < deadline)) break;
    guard.unlock();
    sleep_(byeFlushRetry);
    guard.lock();
  }
}

// The ending that comes from the system: it says bye with the user reason and does not call
// onFinish_, unlike finishUplink.
void BroadcastUplink::systemFinished() {
  std::unique_lock guard(lock_);
  if (finished_) return;
  finished_ = true;
  if (connected_) {
    // The bye goes out behind whatever is still pending, before the connection closes: closing
    // with it still queued would read as a lost helper instead of the user's stop.
    flushPending();
    writeFrame(BroadcastWire::encode(BroadcastFrame::bye(BroadcastByeReason::user)), false);
    drainBeforeClose(guard);
  }
  guard.unlock();
  transport_.close();
}

void BroadcastUplink::finishUplink(Finish reason, bool sendingBye) {
  std::unique_lock guard(lock_);
  if (finished_) return;
  // Set before the drain gives up the lock, so a second ending arriving meanwhile returns at once
  // and onFinish_ runs at most once, with the first reason.
  finished_ = true;
  if (sendingBye && connected_) {
    writeFrame(BroadcastWire::encode(BroadcastFrame::bye(BroadcastByeReason::error)), false);
    drainBeforeClose(guard);
  }
  guard.unlock();
  transport_.close();
  // Called without the lock, on the thread that found the ending, so the handler may read
  // droppedFrames.
  onFinish_(reason);
}

std::int64_t BroadcastUplink::droppedFrames() const {
  std::lock_guard guard(lock_);
  // Counts whole audio chunks refused because earlier bytes were still unsent; chunks left waiting
  // are not included.
  return dropped_;
}

}  // namespace quor
