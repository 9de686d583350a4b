#pragma once

// The capture helper's end of the broadcast link. It connects to the application's server, says
// hello, converts every audio buffer it is handed to 16 kHz mono s16, cuts it into 1600-sample
// chunks and sends each as a pcm frame; it reports its memory footprint every 5 s, watches the
// application's heartbeats, obeys its stop and says bye when the capture ends. Every write is a
// single non-blocking send: audio that the socket cannot take now is dropped, never queued.
//
// The host drives it from its own threads:
//
//   BroadcastUplink uplink(BroadcastUplink::Transport::socket(path), now, sleep, footprint,
//                          [](BroadcastUplink::Finish why) { ... end the capture ... });
//   uplink.start();                          // blocks for up to about 3 s
//   uplink.append(bytes, size, description); // for every captured buffer
//   uplink.tick();                           // well under every 5 s
//   uplink.systemFinished();                 // the capture ended on the host's side

#include "QuorAudio/pcm/broadcast_wire.h"
#include "QuorAudio/pcm/pcm_chunker.h"
#include "QuorAudio/pcm/pcm_converter.h"
#include "QuorAudio/pcm/unix_socket.h"
#include "core/async/clock.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quor {

// A linear-PCM stream's description, in the fields and flag bits of the platform's audio stream
// descriptions, so the host hands on what it has.
struct AudioStreamDescription {
  static constexpr std::uint32_t linearPCM = 0x6c70636d;  // 'lpcm'
  static constexpr std::uint32_t isFloat = 1U << 0;
  static constexpr std::uint32_t isBigEndian = 1U << 1;
  static constexpr std::uint32_t isSignedInteger = 1U << 2;
  static constexpr std::uint32_t isPacked = 1U << 3;
  static constexpr std::uint32_t isNonInterleaved = 1U << 5;

  double sampleRate = 0;
  std::uint32_t formatID = linearPCM;
  std::uint32_t formatFlags = 0;
  std::uint32_t bytesPerPacket = 0;
  std::uint32_t framesPerPacket = 0;
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;

  bool operator==(const AudioStreamDescription&) const = default;
};

class BroadcastUplink {
 public:
  static constexpr Duration connectWindow = std::chrono::seconds(3);
  static constexpr Duration connectRetry = std::chrono::milliseconds(200);
  static constexpr Duration heartbeatTimeout = std::chrono::seconds(5);
  static constexpr Duration footprintInterval = std::chrono::seconds(5);
  // How long a closing bye may wait behind the rest of a frame that the socket could not take.
  static constexpr Duration byeFlushLimit = std::chrono::seconds(1);
  static constexpr Duration byeFlushRetry = std::chrono::milliseconds(5);
  static constexpr std::int64_t samplesPerChunk = 1600;

  struct Transport {
    std::function<bool()> connect;
    std::function<UnixSocket::Sent(const QByteArray&)> send;
    // Without waiting.
    std::function<UnixSocket::Received()> receive;
    std::function<void()> close;

    // Over a local socket at `path`; its calls are serialised under a lock of its own.
    static Transport socket(const QString& path);
  };

  enum class Finish { noApp, stoppedByApp, heartbeatLost, connectionClosed, unsupportedFormat };

  struct Input {
    double sampleRate = 0;
    std::uint32_t channels = 0;
    bool isFloat = false;
    bool bigEndian = false;
    int bytesPerFrame = 0;
    std::uint32_t framesPerSlice = 0;
    bool operator==(const Input&) const = default;

    // None when the uplink cannot convert the format.
    static std::optional<Input> from(const AudioStreamDescription& description);
  };

  BroadcastUplink(Transport transport, std::function<Duration()> now,
                  std::function<void(Duration)> sleep, std::function<std::uint32_t()> footprintKB,
                  std::function<void(Finish)> onFinish);
  ~BroadcastUplink();
  BroadcastUplink(const BroadcastUplink&) = delete;
  BroadcastUplink& operator=(const BroadcastUplink&) = delete;

  void start();
  void append(const void* data, std::size_t byteCount, const AudioStreamDescription& format);
  void tick();
  void systemFinished();

  // Audio frames dropped because the socket was busy.
  std::int64_t droppedFrames() const;

 private:
  enum class WriteResult { sent, dropped, waiting, closed };
  enum class FlushResult { idle, waiting, closed };

  WriteResult writeFrame(QByteArray bytes, bool dropIfBusy);
  FlushResult flushPending();
  bool configure(const Input& input);
  void sendChunk(std::span<const std::int16_t> samples);
  // Sends what is still pending (a bye above all) within byeFlushLimit, the lock released
  // between tries.
  void drainBeforeClose(std::unique_lock<std::mutex>& guard);
  void finishUplink(Finish reason, bool sendingBye);

  const Transport transport_;
  const std::function<Duration()> now_;
  const std::function<void(Duration)> sleep_;
  const std::function<std::uint32_t()> footprintKB_;
  const std::function<void(Finish)> onFinish_;

  mutable std::mutex lock_;
  bool started_ = false;
  bool connected_ = false;
  bool finished_ = false;
  Duration lastHeartbeat_{};
  Duration lastFootprint_{};
  QByteArray pending_;
  std::deque<QByteArray> queued_;
  bool writeClosed_ = false;
  BroadcastFrameDecoder decoder_;
  std::optional<Input> input_;
  std::unique_ptr<PCMConverter> converter_;
  std::unique_ptr<PCMChunker> chunker_;
  std::vector<std::int16_t> swapped_;
  std::int64_t dropped_ = 0;
};

// The text the capture shows when the uplink ends: "broadcastOpenApp" when the application could
// not be reached, "broadcastStopped" otherwise.
QString messageKey(BroadcastUplink::Finish finish);
QString toString(BroadcastUplink::Finish finish);

}  // namespace quor
