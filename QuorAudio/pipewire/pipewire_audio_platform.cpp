/*
 * Implements the audio platform on PipeWire: it mirrors the server's graph and runs the tap, input
 * and output streams on top of it. Server events arrive on the thread loop, update Platform's maps
 * and then reach every registered Stream through graphChanged, where taps redo their links and
 * inputs check their device. Sample callbacks and the tap's tick run on the context's data loop
 * and share only atomics and preallocated memory with the rest. Handlers for the app are queued on
 * a serial executor. When the server goes away, a timer reconnects and the streams still wanted
 * are rebuilt.
 */
#include "QuorAudio/pipewire/pipewire_audio_platform.h"

#include "QuorAudio/platform/realtime_probe.h"
#include "core/async/serial_executor.h"
#include "core/interpreter/interpreter_routes.h"
#include "core/json/json.h"
#include "core/log/log.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/dict.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quor {

// Takes a negative errno, as PipeWire returns it: -EACCES and -EPERM become a denied permission
// without the message, while -ENOENT gives the message followed by "(-2)".
AudioError pipeWireFailure(int result, const QString& message) {
  if (result == -EACCES || result == -EPERM) return AudioError::permissionDenied();
  return AudioError::captureFailed(message + QStringLiteral(" (") + QString::number(result) +
                                   QStringLiteral(")"));
}

namespace {

// The rate of taps and outputs; an input runs at its device's own rate instead.
constexpr double kRate = 48000;
// The largest block a callback is handed at once; bigger server buffers arrive in pieces.
constexpr std::uint32_t kMaxBlockFrames = 8192;
// 10 ms between two ticks of a tap.
constexpr std::uint64_t kTickNanoseconds = 10'000'000;
// 200 ms between two attempts to reach a server that refuses the connection.
constexpr std::uint64_t kReconnectNanoseconds = 200'000'000;

using Props = std::map<std::string, std::string, std::less<>>;

// makeMuteSink builds names from this prefix and Node::isPrivate recognises them by it, which also
// covers the mute sinks of other processes running this code.
constexpr std::string_view kMuteSinkPrefix = "quor-tap-mute-";
// A virtual device's model identifier, published as a node property.
constexpr char kModelUIDKey[] = "quor.virtualmic.model-uid";
// A virtual source's output side: a sink of this class in the source's node group, which the
// session manager never offers as a device.
constexpr std::string_view kInternalSinkClass = "Audio/Sink/Internal";

// Adds to what is there: a key in the dictionary overwrites the old value, and a key missing from
// it stays, as does one that comes with a null value.
void mergeProps(Props& props, const spa_dict* dict) {
  if (dict == nullptr) return;
  const spa_dict_item* item;
  spa_dict_for_each(item, dict) {
    if (item->key != nullptr && item->value != nullptr) props[item->key] = item->value;
  }
}

// A missing key and an empty value both come back as an empty string.
std::string prop(const Props& props, std::string_view key) {
  const auto it = props.find(key);
  return it == props.end() ? std::string() : it->second;
}

// The whole text has to be a number: "48000" gives 48000, but "48000Hz" gives none, because stoll
// stops after 5 of the 7 characters. Text without digits and values out of range make stoll throw,
// which also ends as none.
std::optional<long long> numberProp(const Props& props, std::string_view key) {
  const auto text = prop(props, key);
  if (text.empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    const long long value = std::stoll(text, &used);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

// A server node that we have bound. It lives behind a unique_ptr because PipeWire keeps the
// address of `listener` and gets the Node itself as callback data, so it must not move.
struct Node {
  std::uint32_t id = 0;
  Props props;
  pw_node_state state = PW_NODE_STATE_CREATING;
  // False until the first info event. Until then the properties may lack the media class and the
  // process id.
  bool hasInfo = false;
  pw_proxy* proxy = nullptr;
  spa_hook listener{};
  // onNodeInfo receives just the node, and this leads it back to the platform.
  class Platform* owner = nullptr;

  std::string mediaClass() const { return prop(props, PW_KEY_MEDIA_CLASS); }
  // A muted tap's own sink is no device: it must not show up or signal a device change, or a
  // capture that rebuilds on device changes would rebuild itself forever.
  bool isPrivate() const { return prop(props, PW_KEY_NODE_NAME).starts_with(kMuteSinkPrefix); }
  // A duplex node is both a sink and a source. A sink of the internal class is neither, so it does
  // not appear as a device.
  bool isSink() const {
    const auto c = mediaClass();
    return (c == "Audio/Sink" || c == "Audio/Duplex") && !isPrivate();
  }
  bool isSource() const {
    const auto c = mediaClass();
    return (c == "Audio/Source" || c == "Audio/Source/Virtual" || c == "Audio/Duplex") &&
           !isPrivate();
  }
};

// The direction is seen from the node: a sink's playback ports are inputs, and its monitor ports
// are outputs that repeat what it plays.
struct Port {
  std::uint32_t node = 0;
  bool output = false;
  bool monitor = false;
  std::string channel;
};

// The type is kept along with the value so that an overwritten entry can be written back as it
// was.
struct MetaValue {
  std::string type;
  std::string value;
};

// Ends with the watch; the handler is checked under its own lock so it never runs afterwards.
struct CallbackGuard {
  // Recursive, because a handler may destroy its own watch: end() then runs on the thread that
  // already holds the mutex in call().
  std::recursive_mutex mutex;
  bool alive = true;
  std::function<void()> handler;

  // The mutex is held while the handler runs, so end() on another thread returns only after the
  // handler has finished. The thread that calls end() must therefore hold nothing the handler
  // waits for.
  void call() {
    std::lock_guard lock(mutex);
    if (alive && handler) handler();
  }
  void end() {
    std::lock_guard lock(mutex);
    alive = false;
  }
};

// Shared by the platform and its watches, so a Watch can still take itself off the list after the
// platform is gone.
struct WatchList {
  std::mutex mutex;
  std::vector<std::pair<AudioPlatformSignal, std::shared_ptr<CallbackGuard>>> entries;
};

class Watch final : public AudioPlatformWatch {
 public:
  Watch(std::shared_ptr<WatchList> list, std::shared_ptr<CallbackGuard> guard)
      : list_(std::move(list)), guard_(std::move(guard)) {}
  ~Watch() override {
    // The guard ends before the list is locked. The other way round, a running handler that calls
    // watch() would wait for the list while this thread waited for the handler. Calls still queued
    // keep the guard in memory but find `alive` false.
    guard_->end();
    std::lock_guard lock(list_->mutex);
    std::erase_if(list_->entries, [&](const auto& entry) { return entry.second == guard_; });
  }

 private:
  std::shared_ptr<WatchList> list_;
  std::shared_ptr<CallbackGuard> guard_;
};

class Stream;

// Everything below "loop state" is touched only on the thread loop or under its lock (which is
// recursive, so the loop's own callbacks may call the public queries).
class Platform final : public AudioPlatform {
 public:
  explicit Platform(PipeWirePlatformOptions options);
  ~Platform() override;

  std::expected<void, AudioError> open();

  // The app's continuous clock, read without locks.
  Duration audioTime() const noexcept override {
    // CLOCK_BOOTTIME goes on counting while the system is suspended, unlike CLOCK_MONOTONIC.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return Duration(std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
  }
  std::optional<AudioDeviceId> defaultOutputDevice() override;
  std::optional<AudioDeviceId> defaultInputDevice() override;
  std::optional<AudioDeviceId> deviceByUID(const QString& uid) override;
  std::optional<AudioDeviceDescription> device(AudioDeviceId id) override;
  bool anyOtherProcessPlaying() override;
  bool microphoneAuthorized() override { return true; }
  // PipeWire has no permission that silences a monitor stream: access is refused at connection,
  // if at all, so a tap that hears zeros only means nothing audible plays.
  bool silentTapMayMeanDenied() override { return false; }
  std::unique_ptr<AudioPlatformWatch> watch(AudioPlatformSignal signal,
                                            std::function<void()> handler) override;
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> openSystemTap(
      const SystemTapOptions& options, SystemTapCallbacks callbacks) override;
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> openInput(
      std::optional<AudioDeviceId> device, std::int64_t bufferFrames, AudioInputCallback io,
      std::function<void()> configurationChanged) override;
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> openOutput(
      std::optional<AudioDeviceId> device, std::int64_t bufferFrames,
      AudioRenderCallback render) override;

  // For the streams.
  pw_thread_loop* loop() const { return loop_; }
  // The streams' process callbacks and the tap's tick both run on this loop, which is why a
  // blocking call to it can serve as a barrier for both.
  pw_data_loop* dataLoop() const { return pw_context_get_data_loop(context_); }
  pw_core* core() const { return core_; }
  // During a reconnection core_ is already set while ready_ is still false, so a start is refused
  // until the server has answered.
  bool connected() const { return core_ != nullptr && ready_; }
  std::chrono::milliseconds startTimeout() const { return options_.startTimeout; }
  long long ownPid() const { return ownPid_; }
  // The process behind a node: the server's own record of its client, else what the node says.
  std::optional<long long> pidOf(const Node& node) const {
    // A node with client.id "42" is looked up as clientPids_[42]. That pid comes from the client's
    // security properties, while the fallback below is whatever the application wrote about
    // itself.
    if (const auto client = numberProp(node.props, PW_KEY_CLIENT_ID)) {
      if (const auto it = clientPids_.find(std::uint32_t(*client)); it != clientPids_.end()) {
        return it->second;
      }
    }
    return numberProp(node.props, PW_KEY_APP_PROCESS_ID);
  }
  const std::map<std::uint32_t, std::unique_ptr<Node>>& nodes() const { return nodes_; }
  const std::map<std::uint32_t, Port>& ports() const { return ports_; }
  std::optional<MetaValue> metadata(std::uint32_t subject, const std::string& key) const;
  void setMetadata(std::uint32_t subject, const std::string& key,
                   const std::optional<MetaValue>& value);
  const std::string& defaultSourceName() const { return defaultSource_; }
  void post(std::shared_ptr<CallbackGuard> guard);
  void addStream(Stream* stream) { streams_.insert(stream); }
  void removeStream(Stream* stream) { streams_.erase(stream); }

 private:
  static void onCoreDone(void* data, std::uint32_t id, int seq);
  static void onCoreError(void* data, std::uint32_t id, int seq, int res, const char* message);
  static void onGlobal(void* data, std::uint32_t id, std::uint32_t permissions, const char* type,
                       std::uint32_t version, const spa_dict* props);
  static void onGlobalRemove(void* data, std::uint32_t id);
  static void onNodeInfo(void* data, const pw_node_info* info);
  static int onMetadataProperty(void* data, std::uint32_t subject, const char* key,
                                const char* type, const char* value);
  static void onReconnectTimer(void* data, std::uint64_t expirations);

  bool connectCore();
  void dropConnection();
  void graphChanged();
  void notify(AudioPlatformSignal signal);
  std::optional<AudioDeviceDescription> describe(const Node& node) const;
  std::optional<AudioDeviceId> nodeNamed(const std::string& name, bool sink) const;
  // The node name of a virtual source's output side; none for any other source.
  std::optional<std::string> outputSideOf(const Node& source) const;
  bool roundtrip();

  PipeWirePlatformOptions options_;
  long long ownPid_ = ::getpid();
  std::shared_ptr<WatchList> watches_ = std::make_shared<WatchList>();
  // Handlers run here and not on the loop thread, so a slow one, or one that starts a stream and
  // waits for the loop, does not hold up the events it waits for.
  std::unique_ptr<SerialExecutor> notifier_;

  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  // One timer with three uses: dropping a broken connection soon after the error, spacing the
  // attempts to reconnect, and limiting the wait for an answer after a connection was made.
  spa_source* reconnectTimer_ = nullptr;

  // Loop state.
  pw_core* core_ = nullptr;
  spa_hook coreListener_{};
  pw_registry* registry_ = nullptr;
  spa_hook registryListener_{};
  pw_metadata* metadata_ = nullptr;
  // A removal names just an id, so the bound metadata object has to be known by it.
  std::uint32_t metadataId_ = SPA_ID_INVALID;
  spa_hook metadataListener_{};
  // The number of the latest sync; answers to earlier ones are ignored.
  int syncSeq_ = -1;
  bool syncDone_ = false;
  // While false, graph changes are not passed to the streams and arriving devices are not
  // signalled, so the server's first listing does not look like a burst of changes.
  bool ready_ = false;
  // Set between a new connection and the server's first answer; it tells onCoreDone that this
  // answer completes a restart.
  bool restarting_ = false;
  std::map<std::uint32_t, std::unique_ptr<Node>> nodes_;
  std::map<std::uint32_t, Props> devices_;
  std::map<std::uint32_t, long long> clientPids_;
  std::map<std::uint32_t, Port> ports_;
  // Our copy of the "default" metadata: subject id, then key. It changes when the server reports a
  // property, not when setMetadata asks for a change.
  std::map<std::uint32_t, std::map<std::string, MetaValue>> meta_;
  std::string defaultSink_;
  std::string defaultSource_;
  // Plain pointers: a Stream adds itself in its constructor and removes itself in its destructor,
  // and it locks our loop to do so. Streams must therefore be destroyed before the platform.
  std::set<Stream*> streams_;
};

// The defaults are stored as JSON: {"name":"speakers"} gives "speakers". Parsing is set not to
// throw; malformed text yields a value that is no object and so an empty name.
std::string nameFromDefault(const std::string& value) {
  const auto json = Json::parse(value, nullptr, false);
  if (json.is_object()) {
    const auto it = json.find("name");
    if (it != json.end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

// Which of our two capture channels a source channel feeds.
std::vector<std::string> captureChannelsFor(const std::string& channel) {
  if (channel == "FL" || channel == "SL" || channel == "RL" || channel == "FLC") return {"FL"};
  if (channel == "FR" || channel == "SR" || channel == "RR" || channel == "FRC") return {"FR"};
  // The low-frequency channel is left out of the capture.
  if (channel == "LFE") return {};
  // Centre, mono and unknown channels go to both sides. The tap later averages the sides, so such
  // a sample x keeps its level: 0.5 * (x + x) = x. A sample on one side alone comes out at half.
  return {"FL", "FR"};
}

// A stream the app holds across restarts of the server. `wanted_` records that it should run; the
// PipeWire objects behind it come and go with connectPw and dropPw, which both need the loop lock
// or the loop thread.
class Stream final : public AudioIoStream {
 public:
  enum class Kind { tap, input, output };

  struct Config {
    Kind kind = Kind::output;
    bool muted = false;
    // The node it is pinned to; none follows the default.
    std::optional<std::string> target;
    int channels = 1;
    double rate = kRate;
    std::int64_t bufferFrames = 480;
    AudioInputCallback io;
    AudioRenderCallback render;
    std::function<void()> tick;
    std::function<void()> configurationChanged;
  };

  Stream(Platform& platform, Config config) : platform_(platform), config_(std::move(config)) {
    // Allocated up front, because the data thread must not allocate. Its size is the reason why
    // the tap's blocks are capped at kMaxBlockFrames.
    mono_.assign(kMaxBlockFrames, 0.0f);
    // From here on the guard owns the handler, and the copy in config_ is left moved-from.
    changed_->handler = std::move(config_.configurationChanged);
    pw_thread_loop_lock(platform_.loop());
    platform_.addStream(this);
    pw_thread_loop_unlock(platform_.loop());
  }

  ~Stream() override {
    // The order matters: stop() ends the sample callbacks, end() waits for a running change
    // handler, and only then does the platform forget the stream. end() runs without the loop
    // lock, since the handler it waits for may need that lock.
    stop();
    changed_->end();
    pw_thread_loop_lock(platform_.loop());
    platform_.removeStream(this);
    pw_thread_loop_unlock(platform_.loop());
  }

  PcmFormat format() const override {
    PcmFormat format;
    // Describes what the callbacks see, not what the server sends: a tap records two channels but
    // hands out one.
    format.sampleRate = config_.kind == Kind::output ? kRate : config_.rate;
    format.channels = config_.kind == Kind::input ? config_.channels : 1;
    format.sampleType = PcmSampleType::float32;
    format.interleaved = true;
    return format;
  }

  // Blocks until the stream runs, fails or exceeds the time limit. It must not be called on the
  // loop thread, which has to go on delivering the events waited for here. Starting a stream that
  // is already started succeeds at once.
  std::expected<void, AudioError> start() override {
    pw_thread_loop_lock(platform_.loop());
    if (wanted_) {
      pw_thread_loop_unlock(platform_.loop());
      return {};
    }
    if (!platform_.connected()) {
      pw_thread_loop_unlock(platform_.loop());
      return std::unexpected(AudioError::unavailable());
    }
    // A pinned stream whose node is gone fails at once instead of waiting for a link.
    if (config_.target && !namedNodeExists(*config_.target)) {
      pw_thread_loop_unlock(platform_.loop());
      return std::unexpected(AudioError::unavailable());
    }
    // Set before connecting, because a state change leads to graphChanged, which ignores a stream
    // that is not wanted.
    wanted_ = true;
    // Cleared so that a callback from an earlier run does not make this start look finished.
    gotCallback_.store(false);
    active_.store(true);
    if (auto made = connectPw(); !made) {
      // Unlocked before stop(), which waits for the data thread and should not keep the loop
      // locked meanwhile.
      pw_thread_loop_unlock(platform_.loop());
      stop();
      return made;
    }
    timespec deadline{};
    // An absolute point in time, so the many unrelated signals that wake the wait do not extend
    // it: with a limit of 2000 ms, ten early wakeups still end at 2 s.
    pw_thread_loop_get_time(platform_.loop(), &deadline,
                            std::int64_t(platform_.startTimeout().count()) * SPA_NSEC_PER_MSEC);
    std::optional<AudioError> failure;
    // The wait below releases the lock, so between two rounds the device may vanish or the
    // connection may drop. Each round therefore checks everything again.
    while (!ready()) {
      if (config_.target && !namedNodeExists(*config_.target)) {
        failure = AudioError::unavailable();
        break;
      }
      // A null stream means that the connection was dropped during the wait; the error text may
      // then be empty.
      if (state_ == PW_STREAM_STATE_ERROR || stream_.load() == nullptr) {
        failure = AudioError::captureFailed(QStringLiteral("the stream could not be started: ") +
                                            QString::fromStdString(error_));
        break;
      }
      if (pw_thread_loop_timed_wait_full(platform_.loop(), &deadline) != 0) {
        failure = AudioError::captureFailed(QStringLiteral("the stream did not start in time"));
        break;
      }
    }
    pw_thread_loop_unlock(platform_.loop());
    if (failure) {
      stop();
      return std::unexpected(*failure);
    }
    // Only taps tick, and only once the start has succeeded.
    if (config_.kind == Kind::tap) addTick();
    return {};
  }

  void stop() override {
    pw_thread_loop_lock(platform_.loop());
    // Makes a second stop, such as the one in the destructor, return without touching the data
    // loop.
    const bool was = wanted_;
    wanted_ = false;
    // With the server still there, playback streams that were moved to our sink get their old
    // targets back.
    if (was) dropPw(true);
    pw_thread_loop_unlock(platform_.loop());
    if (!was) return;
    active_.store(false);
    // The barrier: a callback or tick already running ends before we return.
    invokeOnData([this] { removeTick(); });
  }

  // Runs the job on the data loop and waits for it, so the job does not overlap a sample callback
  // or a tick.
  void sync(const std::function<void()>& job) override { invokeOnData(job); }

  // Loop thread: the server came back.
  void reconnect() {
    if (!wanted_) return;
    // Starts the device tracking afresh, so the devices that reappear after the restart are not
    // reported as a change as well.
    followed_.reset();
    reportedGone_ = false;
    // After a failure the stream stays wanted, so the next restart of the server tries again.
    if (auto made = connectPw(); !made) {
      log::error(Log::audio(), "a stream could not be rebuilt after the audio service restarted");
    }
  }
  // Loop thread: the server went away; its objects are gone with it.
  void disconnected() {
    // `wanted_` is left true, which is what makes reconnect() rebuild the stream. Nothing is
    // restored, because the metadata went away with the server.
    if (wanted_) dropPw(false);
  }

  // Loop thread: nodes, ports or metadata changed.
  void graphChanged() {
    if (!wanted_ || stream_.load() == nullptr) return;
    if (config_.kind == Kind::tap) {
      // Moving comes first, so that playback is already on its way to the mute sink when relink
      // connects that sink's monitor ports.
      if (config_.muted) moveForeignStreams();
      relink();
    }
    if (config_.kind == Kind::input) {
      // The device went away, came back, or the default moved: the capture must be rebuilt.
      const std::string current = config_.target ? *config_.target : platform_.defaultSourceName();
      // Suppose the default is "a" and followed. When "a" vanishes, the first branch below reports
      // it once. When the default then becomes "b", or "a" returns, the last branch follows that
      // name and reports again.
      const bool present = !current.empty() && namedNodeExists(current);
      if (!followed_) {
        // Tracking starts once the device is seen (again, after a restart: the restart itself
        // is signalled on its own).
        if (present) followed_ = current;
      } else if (!present) {
        // Graph events are frequent; the flag limits the report to one for each absence.
        if (!reportedGone_) {
          reportedGone_ = true;
          platform_.post(changed_);
        }
      } else if (reportedGone_ || current != *followed_) {
        reportedGone_ = false;
        followed_ = current;
        platform_.post(changed_);
      }
    }
  }

 private:
  static void onProcess(void* data) { static_cast<Stream*>(data)->process(); }

  static void onStateChanged(void* data, pw_stream_state, pw_stream_state state,
                             const char* error) {
    auto* self = static_cast<Stream*>(data);
    // `state_` is what start() checks through ready(), so it is stored before the signal at the
    // end.
    self->state_ = state;
    if (error != nullptr) self->error_ = error;
    // By now the stream has its node on the server, so a tap can make its first links without
    // waiting for another graph event.
    if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) {
      self->graphChanged();
    }
    // An input that breaks is treated like a device that went away, and the shared flag keeps
    // graphChanged from reporting it a second time.
    if (state == PW_STREAM_STATE_ERROR && self->config_.kind == Kind::input &&
        !self->reportedGone_) {
      self->reportedGone_ = true;
      self->platform_.post(self->changed_);
    }
    // Wakes a start() that is waiting. `false` means that the loop does not wait for the woken
    // thread to respond.
    pw_thread_loop_signal(self->platform_.loop(), false);
  }

  static void onMuteSinkBound(void* data, std::uint32_t id) {
    auto* self = static_cast<Stream*>(data);
    // The server assigns the id some time after the sink was requested. Until it arrives,
    // moveForeignStreams does nothing and relink finds no source for a muted tap.
    self->muteSinkId_ = id;
    self->graphChanged();
  }

  static int invokeJob(spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* data) {
    (*static_cast<const std::function<void()>*>(data))();
    return 0;
  }

  static void onTick(void* data, std::uint64_t) {
    auto* self = static_cast<Stream*>(data);
    // The timer can still fire between stop() clearing `active_` and the data loop removing it;
    // such a tick is swallowed.
    if (!self->active_.load(std::memory_order_acquire) || !self->config_.tick) return;
    realtime::CallbackScope scope;
    self->config_.tick();
  }

  void invokeOnData(const std::function<void()>& job) {
    // The `true` makes the call block until the job has run. That is why a pointer to the caller's
    // job suffices and nothing is copied; the const_cast only gets it through the C interface, and
    // invokeJob restores the const.
    pw_data_loop_invoke(platform_.dataLoop(), &Stream::invokeJob, 0, nullptr, 0, true,
                        const_cast<std::function<void()>*>(&job));
  }

  void addTick() {
    // The timer is created on the data loop itself, so it is not added while that loop is working
    // through its sources.
    invokeOnData([this] {
      if (tick_ != nullptr) return;
      pw_loop* loop = pw_data_loop_get_loop(platform_.dataLoop());
      tick_ = pw_loop_add_timer(loop, &Stream::onTick, this);
      // The first tick comes after 10 ms and then one every 10 ms; the final `false` makes both
      // values relative to now.
      timespec value{0, long(kTickNanoseconds)};
      timespec interval{0, long(kTickNanoseconds)};
      pw_loop_update_timer(loop, tick_, &value, &interval, false);
    });
  }

  // Data thread.
  void removeTick() {
    // stop() calls this for all kinds of streams, but only a tap has a timer.
    if (tick_ == nullptr) return;
    pw_loop_destroy_source(pw_data_loop_get_loop(platform_.dataLoop()), tick_);
    tick_ = nullptr;
  }

  bool ready() const {
    if (config_.kind == Kind::tap) {
      // A tap with nothing to record may stay paused for as long as nobody plays, so paused
      // already counts as started. Waiting for samples would make a start in silence time out.
      return state_ == PW_STREAM_STATE_PAUSED || state_ == PW_STREAM_STATE_STREAMING;
    }
    // An input or output has to show real movement: a callback, or the streaming state.
    return gotCallback_.load() || state_ == PW_STREAM_STATE_STREAMING;
  }

  bool namedNodeExists(const std::string& name) const {
    // Compares node names over all nodes, not just devices, and so also finds the internal output
    // side of a virtual source.
    return std::ranges::any_of(platform_.nodes(), [&](const auto& entry) {
      return prop(entry.second->props, PW_KEY_NODE_NAME) == name;
    });
  }

  // Loop thread.
  std::expected<void, AudioError> connectPw() {
    const bool capture = config_.kind != Kind::output;
    // A tap asks for two channels so that capture() can do the averaging itself.
    const int channels = config_.kind == Kind::tap     ? 2
                         : config_.kind == Kind::input ? config_.channels
                                                       : 1;
    const double rate = config_.kind == Kind::input ? config_.rate : kRate;
    // The wished block as a fraction of a second: 480 frames at 48000 give "480/48000", which is
    // 10 ms. The max keeps the numerator at 1 or more.
    const std::string latency = std::to_string(std::max<std::int64_t>(config_.bufferFrames, 1)) +
                                "/" + std::to_string(static_cast<long long>(rate));
    const char* name = config_.kind == Kind::tap     ? "quor-system-tap"
                       : config_.kind == Kind::input ? "quor-input"
                                                     : "quor-output";
    // pw_stream_new takes ownership of these properties. The one path that leaves before that call
    // has to free them itself.
    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, capture ? "Capture" : "Playback",
        PW_KEY_MEDIA_ROLE, "Communication", PW_KEY_NODE_NAME, name, PW_KEY_NODE_LATENCY,
        latency.c_str(), PW_KEY_APP_NAME, "QuorTranslate", nullptr);
    if (config_.target) {
      pw_properties_set(props, PW_KEY_TARGET_OBJECT, config_.target->c_str());
      // Never moved elsewhere when the pinned node goes away.
      pw_properties_set(props, PW_KEY_NODE_DONT_RECONNECT, "true");
    }
    if (config_.kind == Kind::tap) {
      // We link the tap ourselves.
      pw_properties_set(props, PW_KEY_NODE_AUTOCONNECT, "false");
    }

    if (config_.kind == Kind::tap && config_.muted) {
      if (auto made = makeMuteSink(); !made) {
        pw_properties_free(props);
        return made;
      }
    }

    // The listener keeps a pointer to this table, so it must live as long as the hooks do; static
    // storage provides that for all streams.
    static const pw_stream_events events = [] {
      pw_stream_events e{};
      e.version = PW_VERSION_STREAM_EVENTS;
      e.state_changed = &Stream::onStateChanged;
      e.process = &Stream::onProcess;
      return e;
    }();
    pw_stream* stream = pw_stream_new(platform_.core(), name, props);
    if (stream == nullptr) {
      const int res = -errno;
      return std::unexpected(pipeWireFailure(res, QStringLiteral("the stream could not be made")));
    }
    state_ = PW_STREAM_STATE_UNCONNECTED;
    error_.clear();
    // The hook may still hold the links of an earlier connection, so it is cleared before it is
    // used again.
    streamListener_ = {};
    pw_stream_add_listener(stream, &streamListener_, &events, this);

    // The format is built on the stack; it has to last only until pw_stream_connect returns.
    std::uint8_t buffer[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof(buffer));
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = std::uint32_t(rate);
    info.channels = std::uint32_t(channels);
    // The positions tell the server how to remix. With three or more channels no layout is
    // claimed, so the channels are passed on by number.
    if (channels == 1) {
      info.position[0] = SPA_AUDIO_CHANNEL_MONO;
    } else if (channels == 2) {
      info.position[0] = SPA_AUDIO_CHANNEL_FL;
      info.position[1] = SPA_AUDIO_CHANNEL_FR;
    } else {
      info.flags = SPA_AUDIO_FLAG_UNPOSITIONED;
    }
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};

    // MAP_BUFFERS makes the sample memory readable through data.data. RT_PROCESS runs process()
    // directly on the data thread, which is why it may not lock or allocate.
    auto flags = pw_stream_flags(PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    // Inputs and outputs are linked by the session manager; for a tap relink() does it.
    if (config_.kind != Kind::tap) flags = pw_stream_flags(flags | PW_STREAM_FLAG_AUTOCONNECT);
    // Published before connecting, because connecting can already change the state, and
    // graphChanged returns early while `stream_` is null.
    stream_.store(stream);
    const int res = pw_stream_connect(stream, capture ? PW_DIRECTION_INPUT : PW_DIRECTION_OUTPUT,
                                      PW_ID_ANY, flags, params, 1);
    if (res < 0) {
      // Nothing needs restoring: the mute sink's id has not arrived yet, so no playback has been
      // moved.
      dropPw(false);
      return std::unexpected(
          pipeWireFailure(res, QStringLiteral("the stream could not be connected")));
    }
    return {};
  }

  // Makes a null sink that swallows sound. Other programs' playback is sent there, which silences
  // it for the user, while the sink's monitor ports still give the tap the samples.
  std::expected<void, AudioError> makeMuteSink() {
    // One counter for the whole process: process 4321 gets "quor-tap-mute-4321-0", then
    // "quor-tap-mute-4321-1", so several muted taps do not share a sink.
    static std::atomic<int> counter{0};
    muteSinkName_ = std::string(kMuteSinkPrefix) + std::to_string(platform_.ownPid()) + "-" +
                    std::to_string(counter.fetch_add(1));
    // Without linger the sink disappears with our connection, even after a crash, and the session
    // priority of 0 makes it a poor candidate for the default output. The FL and FR positions name
    // the monitor ports by which relink matches them.
    pw_properties* props = pw_properties_new(
        "factory.name", "support.null-audio-sink", PW_KEY_NODE_NAME, muteSinkName_.c_str(),
        PW_KEY_NODE_DESCRIPTION, "QuorTranslate tap", PW_KEY_MEDIA_CLASS, "Audio/Sink",
        "audio.position", "FL,FR", "monitor.channel-volumes", "false", PW_KEY_OBJECT_LINGER,
        "false", PW_KEY_PRIORITY_SESSION, "0", PW_KEY_NODE_VIRTUAL, "true", nullptr);
    muteSink_ = static_cast<pw_proxy*>(pw_core_create_object(
        platform_.core(), "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &props->dict, 0));
    pw_properties_free(props);
    if (muteSink_ == nullptr) {
      return std::unexpected(
          pipeWireFailure(-errno, QStringLiteral("the tap's private sink could not be made")));
    }
    static const pw_proxy_events events = [] {
      pw_proxy_events e{};
      e.version = PW_VERSION_PROXY_EVENTS;
      e.bound = &Stream::onMuteSinkBound;
      return e;
    }();
    muteSinkListener_ = {};
    pw_proxy_add_listener(muteSink_, &muteSinkListener_, &events, this);
    return {};
  }

  // Loop thread. restore: the server is still there, so streams moved to our sink go back.
  void dropPw(bool restore) {
    // Links go first, as they refer to ports of the objects destroyed below. Moved streams are
    // sent back before the sink they play into is removed.
    for (auto& [ports, link] : links_) pw_proxy_destroy(link);
    links_.clear();
    if (restore) {
      for (const auto& [node, previous] : moved_) {
        // A stream that had no target before carries none here, and setMetadata then deletes the
        // entry. Nodes that have ended meanwhile are skipped.
        if (platform_.nodes().contains(node))
          platform_.setMetadata(node, "target.object", previous);
      }
    }
    moved_.clear();
    // The pointer is cleared before the stream is destroyed, so a process() that begins now
    // returns at once.
    if (pw_stream* stream = stream_.exchange(nullptr)) {
      // Removed before the destroy, so the state changes it causes do not call back into this
      // stream.
      spa_hook_remove(&streamListener_);
      pw_stream_destroy(stream);
    }
    if (muteSink_ != nullptr) {
      spa_hook_remove(&muteSinkListener_);
      pw_proxy_destroy(muteSink_);
      muteSink_ = nullptr;
    }
    // A rebuilt sink gets a new id; with the old one left in place, streams would be moved before
    // the new sink exists.
    muteSinkId_ = SPA_ID_INVALID;
    state_ = PW_STREAM_STATE_UNCONNECTED;
  }

  // A playback stream of another process. One without a known pid counts as foreign, so it is
  // captured, not missed. Our own output is left out, or the tap would hear what we play.
  bool isForeignPlayback(const Node& node) const {
    if (!node.hasInfo || node.mediaClass() != "Stream/Output/Audio") return false;
    const auto pid = platform_.pidOf(node);
    return !pid || *pid != platform_.ownPid();
  }

  void moveForeignStreams() {
    if (muteSinkId_ == SPA_ID_INVALID) return;
    // The server may give a freed id to a new node, and a stale entry would keep that node from
    // being moved.
    std::erase_if(moved_,
                  [&](const auto& entry) { return !platform_.nodes().contains(entry.first); });
    for (const auto& [id, node] : platform_.nodes()) {
      // Nodes already moved are skipped. Otherwise a second pass would record our own sink as the
      // previous target, and the stream could not be sent back.
      if (!isForeignPlayback(*node) || moved_.contains(id)) continue;
      // Remembered before the change is made: the server reports the change back, graphChanged
      // runs again, and this entry ends the cycle.
      moved_.emplace(id, platform_.metadata(id, "target.object"));
      platform_.setMetadata(id, "target.object", MetaValue{"Spa:String", muteSinkName_});
    }
  }

  // Works out the links that should exist, removes the others and adds the missing ones. It can
  // therefore run after any graph event, and links that are still right play on without a gap.
  void relink() {
    pw_stream* stream = stream_.load();
    const std::uint32_t self = pw_stream_get_node_id(stream);
    // The node id is unknown until the server has made our node; a later state or port event
    // brings us here again.
    if (self == SPA_ID_INVALID) return;
    std::map<std::string, std::uint32_t> inputs;
    for (const auto& [id, port] : platform_.ports()) {
      if (port.node == self && !port.output) inputs[port.channel] = id;
    }
    std::set<std::pair<std::uint32_t, std::uint32_t>> wanted;
    for (const auto& [id, port] : platform_.ports()) {
      if (!port.output) continue;
      const auto node = platform_.nodes().find(port.node);
      if (node == platform_.nodes().end()) continue;
      // A muted tap listens only to the monitor ports of its own sink. An unmuted one links
      // directly to the output ports of foreign playback streams, so those go on playing as
      // before.
      const bool source = config_.muted ? port.node == muteSinkId_ && port.monitor
                                        : !port.monitor && isForeignPlayback(*node->second);
      if (!source) continue;
      // With tap inputs FL = 90 and FR = 91, a centre port 70 gives the pairs (70, 90) and (70,
      // 91), while a left port 71 gives (71, 90).
      for (const auto& channel : captureChannelsFor(port.channel)) {
        if (const auto input = inputs.find(channel); input != inputs.end()) {
          wanted.emplace(id, input->second);
        }
      }
    }
    for (auto it = links_.begin(); it != links_.end();) {
      if (wanted.contains(it->first)) {
        ++it;
      } else {
        pw_proxy_destroy(it->second);
        it = links_.erase(it);
      }
    }
    for (const auto& ports : wanted) {
      if (links_.contains(ports)) continue;
      const auto outNode = std::to_string(platform_.ports().at(ports.first).node);
      const auto outPort = std::to_string(ports.first);
      const auto inNode = std::to_string(self);
      const auto inPort = std::to_string(ports.second);
      pw_properties* props = pw_properties_new(
          PW_KEY_LINK_OUTPUT_NODE, outNode.c_str(), PW_KEY_LINK_OUTPUT_PORT, outPort.c_str(),
          PW_KEY_LINK_INPUT_NODE, inNode.c_str(), PW_KEY_LINK_INPUT_PORT, inPort.c_str(),
          PW_KEY_OBJECT_LINGER, "false", nullptr);
      auto* link = static_cast<pw_proxy*>(pw_core_create_object(platform_.core(), "link-factory",
                                                                PW_TYPE_INTERFACE_Link,
                                                                PW_VERSION_LINK, &props->dict, 0));
      pw_properties_free(props);
      // A link that could not be made is not recorded, so the next graph event tries it again.
      if (link != nullptr) links_.emplace(ports, link);
    }
  }

  // Data thread. No locks, no allocation.
  void process() {
    pw_stream* stream = stream_.load(std::memory_order_acquire);
    if (stream == nullptr) return;
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
    if (buffer == nullptr) return;
    spa_data& data = buffer->buffer->datas[0];
    // A buffer without mapped memory is handed back untouched.
    if (data.data != nullptr) {
      const bool active = active_.load(std::memory_order_acquire);
      // start() reads this through ready() as the sign that samples are moving.
      if (active) gotCallback_.store(true, std::memory_order_relaxed);
      realtime::CallbackScope scope;
      if (config_.kind == Kind::output) {
        render(buffer, data, active);
      } else if (active) {
        capture(data);
      }
    }
    // Every dequeued buffer is queued again, whatever happened above; a stream that kept them
    // would run out of buffers.
    pw_stream_queue_buffer(stream, buffer);
  }

  void render(pw_buffer* buffer, spa_data& data, bool active) {
    auto* out = static_cast<float*>(data.data);
    // An output is mono, so one float is one frame: 4096 bytes hold 1024 frames. If the server
    // requests 480, only 480 are rendered; a request of 0 means that it gave no wish.
    std::uint64_t frames = data.maxsize / sizeof(float);
    if (buffer->requested != 0) frames = std::min<std::uint64_t>(frames, buffer->requested);
    if (active && config_.render) {
      config_.render(out, std::int64_t(frames));
    } else {
      // An inactive stream still fills the buffer, because stale memory would be heard as noise.
      std::fill_n(out, frames, 0.0f);
    }
    // Tells the server which part of the buffer is valid: 480 frames make 480 * 4 = 1920 bytes
    // from the start.
    data.chunk->offset = 0;
    data.chunk->stride = sizeof(float);
    data.chunk->size = std::uint32_t(frames * sizeof(float));
  }

  void capture(const spa_data& data) {
    if (!config_.io || data.chunk == nullptr) return;
    // Offset and size come with the buffer and are cut to its real length: with maxsize 4096,
    // offset 1024 and size 4096, only 3072 bytes are read.
    const std::uint32_t offset = std::min(data.chunk->offset, data.maxsize);
    const std::uint32_t size = std::min(data.chunk->size, data.maxsize - offset);
    const auto* in =
        reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(data.data) + offset);
    if (config_.kind == Kind::input) {
      const auto channels = std::uint32_t(config_.channels);
      // The division drops an incomplete frame at the end.
      auto frames = static_cast<std::uint32_t>(size / (sizeof(float) * channels));
      while (frames > 0) {
        // 20000 frames arrive as blocks of 8192, 8192 and 3616.
        const std::uint32_t piece = std::min(frames, kMaxBlockFrames);
        const AudioBufferView view{in, channels, std::uint32_t(piece * channels * sizeof(float))};
        config_.io(PcmBufferList{std::span(&view, 1), piece});
        in += std::size_t(piece) * channels;
        frames -= piece;
      }
      return;
    }
    // The tap: our own average of the two channels (the server's downmix adds them).
    std::uint32_t frames = size / (2 * sizeof(float));
    while (frames > 0) {
      const std::uint32_t piece = std::min(frames, kMaxBlockFrames);
      // Left 0.5 and right 0.25 give 0.375. Two full-scale sides give 1.0, where a plain sum would
      // reach 2.0 and clip.
      for (std::uint32_t i = 0; i < piece; ++i) mono_[i] = 0.5f * (in[2 * i] + in[2 * i + 1]);
      const AudioBufferView view{mono_.data(), 1, std::uint32_t(piece * sizeof(float))};
      config_.io(PcmBufferList{std::span(&view, 1), piece});
      in += std::size_t(piece) * 2;
      frames -= piece;
    }
  }

  Platform& platform_;
  Config config_;
  std::shared_ptr<CallbackGuard> changed_ = std::make_shared<CallbackGuard>();

  // Loop state.
  bool wanted_ = false;
  // Written under the loop lock and read by the data thread without it, hence atomic.
  std::atomic<pw_stream*> stream_{nullptr};
  spa_hook streamListener_{};
  pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED;
  std::string error_;
  // The links we made, keyed by output port id and input port id.
  std::map<std::pair<std::uint32_t, std::uint32_t>, pw_proxy*> links_;
  pw_proxy* muteSink_ = nullptr;
  spa_hook muteSinkListener_{};
  std::uint32_t muteSinkId_ = SPA_ID_INVALID;
  std::string muteSinkName_;
  // Foreign streams sent to our sink, each with its earlier target; none means that it had no
  // entry.
  std::map<std::uint32_t, std::optional<MetaValue>> moved_;
  // The name of the device an input currently counts as its own; none until that device has been
  // seen.
  std::optional<std::string> followed_;
  bool reportedGone_ = false;

  // Data thread.
  std::atomic<bool> active_{false};
  std::atomic<bool> gotCallback_{false};
  std::vector<float> mono_;
  // Created, checked and destroyed on the data loop alone, so it needs no lock.
  spa_source* tick_ = nullptr;
};

Platform::Platform(PipeWirePlatformOptions options) : options_(options) {
  // A function-local static initialises the library once for the process, however many platforms
  // are made and from whichever threads.
  static const bool initialised = [] {
    pw_init(nullptr, nullptr);
    return true;
  }();
  (void)initialised;
  notifier_ =
      std::make_unique<SerialExecutor>(QStringLiteral("io.quortech.translate.audio.notify"));
}

Platform::~Platform() {
  if (loop_ != nullptr) {
    // The loop thread is still running, so the connection is taken down under the lock. The lock
    // must be released before pw_thread_loop_stop, which waits for that thread to end.
    pw_thread_loop_lock(loop_);
    dropConnection();
    if (reconnectTimer_ != nullptr) {
      pw_loop_destroy_source(pw_thread_loop_get_loop(loop_), reconnectTimer_);
      reconnectTimer_ = nullptr;
    }
    pw_thread_loop_unlock(loop_);
    pw_thread_loop_stop(loop_);
  }
  // The context works on the loop and so goes before it. The null checks let this also clean up
  // after an open() that failed halfway.
  if (context_ != nullptr) pw_context_destroy(context_);
  if (loop_ != nullptr) pw_thread_loop_destroy(loop_);
}

// Call it once, before anything else. After a failure it leaves what was made so far to the
// destructor.
std::expected<void, AudioError> Platform::open() {
  loop_ = pw_thread_loop_new("io.quortech.translate.audio", nullptr);
  if (loop_ == nullptr) {
    return std::unexpected(
        pipeWireFailure(-errno, QStringLiteral("the audio loop could not be made")));
  }
  context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
  if (context_ == nullptr) {
    return std::unexpected(
        pipeWireFailure(-errno, QStringLiteral("the audio context could not be made")));
  }
  if (const int res = pw_thread_loop_start(loop_); res < 0) {
    return std::unexpected(pipeWireFailure(res, QStringLiteral("the audio loop could not start")));
  }
  pw_thread_loop_lock(loop_);
  // Created unarmed and before the connection, because onCoreError needs it as soon as a core
  // exists.
  reconnectTimer_ =
      pw_loop_add_timer(pw_thread_loop_get_loop(loop_), &Platform::onReconnectTimer, this);
  // Two round trips: the first brings the list of objects, and we bind nodes and metadata while it
  // arrives; the second waits for the details that those bindings asked for. After one alone, the
  // default devices might still be unknown.
  const bool ok = connectCore() && roundtrip() && roundtrip();
  if (ok) ready_ = true;
  pw_thread_loop_unlock(loop_);
  if (!ok) return std::unexpected(AudioError::unavailable());
  return {};
}

bool Platform::connectCore() {
  pw_properties* props = pw_properties_new(PW_KEY_APP_NAME, "QuorTranslate", nullptr);
  if (!options_.applicationId.empty()) {
    pw_properties_set(props, PW_KEY_APP_ID, options_.applicationId.c_str());
  }
  // The context takes ownership of the properties, even when the connection fails.
  core_ = pw_context_connect(context_, props, 0);
  if (core_ == nullptr) return false;
  static const pw_core_events coreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.done = &Platform::onCoreDone;
    e.error = &Platform::onCoreError;
    return e;
  }();
  static const pw_registry_events registryEvents = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global = &Platform::onGlobal;
    e.global_remove = &Platform::onGlobalRemove;
    return e;
  }();
  coreListener_ = {};
  pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
  // The server answers by announcing the objects that exist already and later the new ones, all
  // through onGlobal.
  registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
  registryListener_ = {};
  pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
  return true;
}

// Waits on the loop (lock held) until the server has answered everything asked so far.
bool Platform::roundtrip() {
  syncDone_ = false;
  syncSeq_ = pw_core_sync(core_, PW_ID_CORE, syncSeq_);
  timespec deadline{};
  pw_thread_loop_get_time(loop_, &deadline,
                          std::int64_t(options_.startTimeout.count()) * SPA_NSEC_PER_MSEC);
  // The timed wait releases the lock while it sleeps, which lets the loop thread process the
  // answer. This must not run on the loop thread itself.
  while (!syncDone_) {
    if (core_ == nullptr || pw_thread_loop_timed_wait_full(loop_, &deadline) != 0) return false;
  }
  return true;
}

void Platform::dropConnection() {
  // The streams go first, since their proxies belong to this core. They stay registered so that
  // onCoreDone can rebuild them.
  for (Stream* stream : streams_) stream->disconnected();
  for (auto& [id, node] : nodes_) {
    // The hook sits inside the Node, so it is unhooked before the proxy and then the Node go away.
    spa_hook_remove(&node->listener);
    pw_proxy_destroy(node->proxy);
  }
  nodes_.clear();
  ports_.clear();
  devices_.clear();
  clientPids_.clear();
  meta_.clear();
  if (metadata_ != nullptr) {
    spa_hook_remove(&metadataListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(metadata_));
    metadata_ = nullptr;
    metadataId_ = SPA_ID_INVALID;
  }
  if (registry_ != nullptr) {
    spa_hook_remove(&registryListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    registry_ = nullptr;
  }
  // The core comes last: disconnecting it destroys the proxies it still owns, and the ones above
  // would then be destroyed twice.
  if (core_ != nullptr) {
    spa_hook_remove(&coreListener_);
    pw_core_disconnect(core_);
    core_ = nullptr;
  }
  ready_ = false;
}

void Platform::onCoreDone(void* data, std::uint32_t id, int seq) {
  auto* self = static_cast<Platform*>(data);
  // An answer to an earlier sync does not prove that the latest request has been dealt with.
  if (id != PW_ID_CORE || seq != self->syncSeq_) return;
  self->syncDone_ = true;
  if (self->restarting_) {
    self->restarting_ = false;
    // No value means disarmed: the answer came, so the timeout set by onReconnectTimer must not
    // drop the new connection.
    pw_loop_update_timer(pw_thread_loop_get_loop(self->loop_), self->reconnectTimer_, nullptr,
                         nullptr, false);
    // Set before the streams are rebuilt, so that graph events reach them from then on.
    self->ready_ = true;
    for (Stream* stream : self->streams_) stream->reconnect();
    log::info(Log::audio(), "the audio service is back");
    self->notify(AudioPlatformSignal::serviceRestarted);
  }
  pw_thread_loop_signal(self->loop_, false);
}

void Platform::onCoreError(void* data, std::uint32_t id, int, int res, const char*) {
  auto* self = static_cast<Platform*>(data);
  // Only a broken pipe on the core means that the server is gone. Errors about single objects are
  // left alone here.
  if (id != PW_ID_CORE || res != -EPIPE) return;
  // Not from inside the core's own callback: the timer drops the connection and reconnects.
  self->ready_ = false;
  // One nanosecond, because a value of zero would disarm the timer instead of firing it at once.
  timespec value{0, 1};
  pw_loop_update_timer(pw_thread_loop_get_loop(self->loop_), self->reconnectTimer_, &value, nullptr,
                       false);
  pw_thread_loop_signal(self->loop_, false);
}

void Platform::onReconnectTimer(void* data, std::uint64_t) {
  auto* self = static_cast<Platform*>(data);
  // The first firing after a loss finds the old core and drops it. A later one finds either no
  // core, as the attempt failed, or a new core that has not answered in time.
  if (self->core_ != nullptr && !self->restarting_) {
    log::info(Log::audio(), "the audio service went away");
    self->dropConnection();
  } else if (self->core_ != nullptr) {
    // A reconnection that got no answer: start over.
    self->dropConnection();
  }
  if (self->connectCore()) {
    self->restarting_ = true;
    self->syncSeq_ = pw_core_sync(self->core_, PW_ID_CORE, self->syncSeq_);
    // No answer in time: try again.
    timespec value{std::time_t(self->options_.startTimeout.count() / 1000 + 1), 0};
    // The limit is rounded to the next whole second: 1500 ms give 1500 / 1000 + 1 = 2 s, and 5000
    // ms give 6 s. It is therefore not zero, which would disarm the timer.
    pw_loop_update_timer(pw_thread_loop_get_loop(self->loop_), self->reconnectTimer_, &value,
                         nullptr, false);
    return;
  }
  timespec value{0, long(kReconnectNanoseconds)};
  pw_loop_update_timer(pw_thread_loop_get_loop(self->loop_), self->reconnectTimer_, &value, nullptr,
                       false);
}

void Platform::onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type,
                        std::uint32_t, const spa_dict* props) {
  auto* self = static_cast<Platform*>(data);
  if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
    auto node = std::make_unique<Node>();
    node->id = id;
    node->owner = self;
    mergeProps(node->props, props);
    // Binding makes the server send the node's full properties and state to onNodeInfo.
    node->proxy =
        static_cast<pw_proxy*>(pw_registry_bind(self->registry_, id, type, PW_VERSION_NODE, 0));
    if (node->proxy == nullptr) return;
    static const pw_node_events events = [] {
      pw_node_events e{};
      e.version = PW_VERSION_NODE_EVENTS;
      e.info = &Platform::onNodeInfo;
      return e;
    }();
    pw_node_add_listener(reinterpret_cast<pw_node*>(node->proxy), &node->listener, &events,
                         node.get());
    // Decided before the node is moved into the map, as `node` is empty afterwards.
    const bool device = node->isSink() || node->isSource();
    self->nodes_[id] = std::move(node);
    if (device && self->ready_) self->notify(AudioPlatformSignal::devicesChanged);
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
    Props p;
    mergeProps(p, props);
    const auto node = numberProp(p, PW_KEY_NODE_ID);
    if (!node) return;
    // "out" marks an output port; a missing monitor property reads as false.
    self->ports_[id] = Port{std::uint32_t(*node), prop(p, PW_KEY_PORT_DIRECTION) == "out",
                            prop(p, PW_KEY_PORT_MONITOR) == "true", prop(p, PW_KEY_AUDIO_CHANNEL)};
    self->graphChanged();
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Device) == 0) {
    mergeProps(self->devices_[id], props);
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Client) == 0) {
    Props p;
    mergeProps(p, props);
    // Kept under the client's id, which is what pidOf looks up through a node's client.id.
    if (const auto pid = numberProp(p, PW_KEY_SEC_PID)) self->clientPids_[id] = *pid;
  } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0) {
    Props p;
    mergeProps(p, props);
    // Of the server's metadata objects we bind just the one named "default", which holds the
    // default devices and the streams' targets. A second one of that name is ignored.
    if (prop(p, PW_KEY_METADATA_NAME) != "default" || self->metadata_ != nullptr) return;
    self->metadata_ = static_cast<pw_metadata*>(
        pw_registry_bind(self->registry_, id, type, PW_VERSION_METADATA, 0));
    if (self->metadata_ == nullptr) return;
    self->metadataId_ = id;
    static const pw_metadata_events events = [] {
      pw_metadata_events e{};
      e.version = PW_VERSION_METADATA_EVENTS;
      e.property = &Platform::onMetadataProperty;
      return e;
    }();
    self->metadataListener_ = {};
    pw_metadata_add_listener(self->metadata_, &self->metadataListener_, &events, self);
  }
}

void Platform::onGlobalRemove(void* data, std::uint32_t id) {
  auto* self = static_cast<Platform*>(data);
  if (const auto it = self->nodes_.find(id); it != self->nodes_.end()) {
    // Read before the node is erased, since the answer comes from its properties.
    const bool device = it->second->isSink() || it->second->isSource();
    spa_hook_remove(&it->second->listener);
    pw_proxy_destroy(it->second->proxy);
    self->nodes_.erase(it);
    self->meta_.erase(id);
    if (device) self->notify(AudioPlatformSignal::devicesChanged);
    self->graphChanged();
    // A start waiting for its pinned node looks again.
    pw_thread_loop_signal(self->loop_, false);
  } else if (self->ports_.erase(id) > 0) {
    self->graphChanged();
  } else if (self->devices_.erase(id) > 0 || self->clientPids_.erase(id) > 0) {
  } else if (id == self->metadataId_ && self->metadata_ != nullptr) {
    spa_hook_remove(&self->metadataListener_);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(self->metadata_));
    self->metadata_ = nullptr;
    self->metadataId_ = SPA_ID_INVALID;
    self->meta_.clear();
  }
}

void Platform::onNodeInfo(void* data, const pw_node_info* info) {
  auto* node = static_cast<Node*>(data);
  Platform* self = node->owner;
  // Both are taken before the new properties are merged, so that the comparison below sees the
  // difference.
  const bool wasDevice = node->isSink() || node->isSource();
  const std::string modelUID = prop(node->props, kModelUIDKey);
  // Properties are merged only when the event marks them as changed; many events carry just a new
  // state.
  if ((info->change_mask & PW_NODE_CHANGE_MASK_PROPS) != 0) mergeProps(node->props, info->props);
  node->state = info->state;
  node->hasInfo = true;
  const bool isDevice = node->isSink() || node->isSource();
  // The registry announces a node without its own properties; a model identifier that arrives
  // with the node's info changes what the device list says.
  if (isDevice && self->ready_ && (!wasDevice || prop(node->props, kModelUIDKey) != modelUID)) {
    self->notify(AudioPlatformSignal::devicesChanged);
  }
  self->graphChanged();
}

int Platform::onMetadataProperty(void* data, std::uint32_t subject, const char* key,
                                 const char* type, const char* value) {
  auto* self = static_cast<Platform*>(data);
  // A null key removes everything stored for the subject, and a null value removes a single key.
  if (key == nullptr) {
    self->meta_.erase(subject);
  } else if (value == nullptr) {
    self->meta_[subject].erase(key);
  } else {
    self->meta_[subject][key] = MetaValue{type != nullptr ? type : "", value};
  }
  // The defaults are entries of subject 0. Both are read afresh and compared with the last known
  // names, so a repeated value raises no signal.
  if (subject == PW_ID_CORE) {
    const auto sink = self->metadata(0, "default.audio.sink");
    const auto source = self->metadata(0, "default.audio.source");
    const std::string sinkName = sink ? nameFromDefault(sink->value) : std::string();
    const std::string sourceName = source ? nameFromDefault(source->value) : std::string();
    if (sinkName != self->defaultSink_) {
      self->defaultSink_ = sinkName;
      self->notify(AudioPlatformSignal::defaultOutputChanged);
    }
    if (sourceName != self->defaultSource_) {
      self->defaultSource_ = sourceName;
      self->notify(AudioPlatformSignal::defaultInputChanged);
    }
  }
  // Also reached after our own setMetadata calls, once the server reports them back.
  self->graphChanged();
  return 0;
}

void Platform::graphChanged() {
  if (!ready_) return;
  for (Stream* stream : streams_) stream->graphChanged();
}

std::optional<MetaValue> Platform::metadata(std::uint32_t subject, const std::string& key) const {
  const auto it = meta_.find(subject);
  if (it == meta_.end()) return std::nullopt;
  const auto value = it->second.find(key);
  if (value == it->second.end()) return std::nullopt;
  return value->second;
}

void Platform::setMetadata(std::uint32_t subject, const std::string& key,
                           const std::optional<MetaValue>& value) {
  // Without the metadata object the request is dropped silently.
  if (metadata_ == nullptr) return;
  if (value) {
    pw_metadata_set_property(metadata_, subject, key.c_str(), value->type.c_str(),
                             value->value.c_str());
  } else {
    pw_metadata_set_property(metadata_, subject, key.c_str(), nullptr, nullptr);
  }
}

void Platform::post(std::shared_ptr<CallbackGuard> guard) {
  // The queued job shares ownership of the guard, so the watch or stream it belongs to may be
  // destroyed before the job runs.
  notifier_->submit([guard = std::move(guard)] { guard->call(); });
}

void Platform::notify(AudioPlatformSignal signal) {
  // The handlers are only queued under this lock, not run, so a handler may itself add or remove
  // watches.
  std::lock_guard lock(watches_->mutex);
  for (const auto& [wanted, guard] : watches_->entries) {
    if (wanted == signal) post(guard);
  }
}

// The handler lives as long as the returned watch; a caller that discards the result hears
// nothing.
std::unique_ptr<AudioPlatformWatch> Platform::watch(AudioPlatformSignal signal,
                                                    std::function<void()> handler) {
  auto guard = std::make_shared<CallbackGuard>();
  guard->handler = std::move(handler);
  {
    std::lock_guard lock(watches_->mutex);
    watches_->entries.emplace_back(signal, guard);
  }
  return std::make_unique<Watch>(watches_, guard);
}

std::optional<AudioDeviceId> Platform::nodeNamed(const std::string& name, bool sink) const {
  // An unknown default is an empty name and must not match a node that has no name.
  if (name.empty()) return std::nullopt;
  for (const auto& [id, node] : nodes_) {
    if ((sink ? node->isSink() : node->isSource()) && prop(node->props, PW_KEY_NODE_NAME) == name) {
      return id;
    }
  }
  return std::nullopt;
}

// Pairs the two halves of a virtual device by their shared node group; a source without a group
// has no output side.
std::optional<std::string> Platform::outputSideOf(const Node& source) const {
  const std::string group = prop(source.props, PW_KEY_NODE_GROUP);
  if (group.empty()) return std::nullopt;
  for (const auto& [id, node] : nodes_) {
    if (node->mediaClass() == kInternalSinkClass && prop(node->props, PW_KEY_NODE_GROUP) == group) {
      return prop(node->props, PW_KEY_NODE_NAME);
    }
  }
  return std::nullopt;
}

std::optional<AudioDeviceId> Platform::defaultOutputDevice() {
  pw_thread_loop_lock(loop_);
  const auto id = nodeNamed(defaultSink_, true);
  pw_thread_loop_unlock(loop_);
  return id;
}

std::optional<AudioDeviceId> Platform::defaultInputDevice() {
  pw_thread_loop_lock(loop_);
  const auto id = nodeNamed(defaultSource_, false);
  pw_thread_loop_unlock(loop_);
  return id;
}

std::optional<AudioDeviceId> Platform::deviceByUID(const QString& uid) {
  pw_thread_loop_lock(loop_);
  // Sinks are searched first, so if a sink and a source share a name, the sink is returned.
  auto id = nodeNamed(uid.toStdString(), true);
  if (!id) id = nodeNamed(uid.toStdString(), false);
  pw_thread_loop_unlock(loop_);
  return id;
}

// The caller holds the loop lock, because the node, port and device maps are read here.
std::optional<AudioDeviceDescription> Platform::describe(const Node& node) const {
  if (!node.isSink() && !node.isSource()) return std::nullopt;
  AudioDeviceDescription description;
  description.id = node.id;
  description.uid = QString::fromStdString(prop(node.props, PW_KEY_NODE_NAME));
  description.modelUID = QString::fromStdString(prop(node.props, kModelUIDKey));
  int in = 0;
  int monitors = 0;
  int out = 0;
  for (const auto& [id, port] : ports_) {
    if (port.node != node.id) continue;
    // A sink takes sound in through input ports, so they count as its output channels. A stereo
    // sink with two playback and two monitor ports reports 2 output channels and, not being a
    // source, 0 input channels.
    if (!port.output) ++out;
    if (port.output) ++(port.monitor ? monitors : in);
  }
  // A virtual source made of a null sink captures through its monitor ports.
  if (in == 0) in = monitors;
  // Used while the ports have not been announced yet; without this property too, the count is 0.
  const int declared = int(numberProp(node.props, PW_KEY_AUDIO_CHANNELS).value_or(0));
  description.outputChannels = node.isSink() ? (out > 0 ? out : declared) : 0;
  description.inputChannels = node.isSource() ? (in > 0 ? in : declared) : 0;
  if (const auto rate = numberProp(node.props, PW_KEY_AUDIO_RATE); rate && *rate > 0) {
    description.sampleRate = double(*rate);
  }
  Props all = node.props;
  if (const auto device = numberProp(node.props, PW_KEY_DEVICE_ID)) {
    if (const auto it = devices_.find(std::uint32_t(*device)); it != devices_.end()) {
      // The node's own properties win; the device only fills the gaps.
      for (const auto& [key, value] : it->second) all.try_emplace(key, value);
    }
  }
  const std::string api = prop(all, PW_KEY_DEVICE_API);
  const std::string bus = prop(all, PW_KEY_DEVICE_BUS);
  // Either text can reveal the connector, so both are searched as one string.
  const std::string profile = prop(all, "device.profile.name") + prop(all, PW_KEY_NODE_NAME);
  if (api == "bluez5") {
    description.transportType = OutputKindPolicy::kBluetooth;
  } else if (api == "alsa") {
    // The connector is checked before the bus: HDMI sound usually sits on the PCI bus and would
    // otherwise pass as built-in.
    if (profile.find("hdmi") != std::string::npos) {
      description.transportType = OutputKindPolicy::kHdmi;
    } else if (profile.find("displayport") != std::string::npos) {
      description.transportType = OutputKindPolicy::kDisplayPort;
    } else if (bus == "usb") {
      description.transportType = OutputKindPolicy::kUsb;
    } else if (bus == "pci" || bus.empty()) {
      description.transportType = OutputKindPolicy::kBuiltIn;
    }
  }
  return description;
}

std::optional<AudioDeviceDescription> Platform::device(AudioDeviceId id) {
  pw_thread_loop_lock(loop_);
  std::optional<AudioDeviceDescription> description;
  if (const auto it = nodes_.find(id); it != nodes_.end()) description = describe(*it->second);
  pw_thread_loop_unlock(loop_);
  return description;
}

bool Platform::anyOtherProcessPlaying() {
  pw_thread_loop_lock(loop_);
  // Gathered per process, as playback and recording are separate nodes. A call program with one of
  // each gives (true, true) and does not count; a player gives (true, false) and does.
  std::map<long long, std::pair<bool, bool>> processes;  // pid: playing, recording
  for (const auto& [id, node] : nodes_) {
    const auto pid = pidOf(*node);
    // Only running nodes matter: a paused player keeps its stream but makes no sound.
    if (!pid || *pid == ownPid_ || node->state != PW_NODE_STATE_RUNNING) continue;
    const auto mediaClass = node->mediaClass();
    if (mediaClass == "Stream/Output/Audio") processes[*pid].first = true;
    if (mediaClass == "Stream/Input/Audio") processes[*pid].second = true;
  }
  pw_thread_loop_unlock(loop_);
  return std::ranges::any_of(processes,
                             [](const auto& p) { return p.second.first && !p.second.second; });
}

std::expected<std::unique_ptr<AudioIoStream>, AudioError> Platform::openSystemTap(
    const SystemTapOptions& options, SystemTapCallbacks callbacks) {
  // Checked here because the streams themselves are made without touching the server; other
  // troubles show up at start().
  if (options.bufferFrames <= 0) {
    return std::unexpected(
        AudioError::configuration(QStringLiteral("the block size must be above 0")));
  }
  Stream::Config config;
  config.kind = Stream::Kind::tap;
  config.muted = options.muted;
  config.channels = 1;
  config.bufferFrames = options.bufferFrames;
  config.io = std::move(callbacks.io);
  config.tick = std::move(callbacks.tick);
  return std::make_unique<Stream>(*this, std::move(config));
}

std::expected<std::unique_ptr<AudioIoStream>, AudioError> Platform::openInput(
    std::optional<AudioDeviceId> device, std::int64_t bufferFrames, AudioInputCallback io,
    std::function<void()> configurationChanged) {
  if (bufferFrames <= 0) {
    return std::unexpected(
        AudioError::configuration(QStringLiteral("the block size must be above 0")));
  }
  pw_thread_loop_lock(loop_);
  std::optional<AudioDeviceDescription> description;
  // Without a device the present default is described, for its channels and rate, but the stream
  // is not pinned to it.
  const auto id = device ? device : nodeNamed(defaultSource_, false);
  if (id) {
    if (const auto it = nodes_.find(*id); it != nodes_.end() && it->second->isSource()) {
      description = describe(*it->second);
    }
  }
  pw_thread_loop_unlock(loop_);
  // Covers a missing default, an unknown id, a node that is no source and a source without known
  // channels.
  if (!description || description->inputChannels <= 0) {
    return std::unexpected(AudioError::unavailable());
  }
  Stream::Config config;
  config.kind = Stream::Kind::input;
  // The device is pinned by name, not by id, because ids change when the server restarts and names
  // can stay.
  if (device) config.target = description->uid.toStdString();
  config.channels = description->inputChannels;
  config.rate = description->sampleRate;
  config.bufferFrames = bufferFrames;
  config.io = std::move(io);
  config.configurationChanged = std::move(configurationChanged);
  return std::make_unique<Stream>(*this, std::move(config));
}

std::expected<std::unique_ptr<AudioIoStream>, AudioError> Platform::openOutput(
    std::optional<AudioDeviceId> device, std::int64_t bufferFrames, AudioRenderCallback render) {
  if (bufferFrames <= 0) {
    return std::unexpected(
        AudioError::configuration(QStringLiteral("the block size must be above 0")));
  }
  Stream::Config config;
  config.kind = Stream::Kind::output;
  if (device) {
    pw_thread_loop_lock(loop_);
    std::optional<std::string> name;
    if (const auto it = nodes_.find(*device); it != nodes_.end() && it->second->isSink()) {
      name = prop(it->second->props, PW_KEY_NODE_NAME);
    } else if (it != nodes_.end() && it->second->isSource()) {
      // Playing "into" a virtual source means playing to its hidden sink, which is then heard at
      // the source.
      name = outputSideOf(*it->second);
    }
    pw_thread_loop_unlock(loop_);
    // A requested device that cannot be resolved is an error; the sound is not quietly sent to the
    // default instead.
    if (!name || name->empty()) return std::unexpected(AudioError::unavailable());
    config.target = *name;
  }
  config.bufferFrames = bufferFrames;
  config.render = std::move(render);
  return std::make_unique<Stream>(*this, std::move(config));
}

}  // namespace

std::expected<std::unique_ptr<AudioPlatform>, AudioError> openPipeWireAudioPlatform(
    const PipeWirePlatformOptions& options) {
  auto platform = std::make_unique<Platform>(options);
  // A platform that failed to open is destroyed on return, which releases the loop, context and
  // connection it had already made.
  if (auto opened = platform->open(); !opened) return std::unexpected(opened.error());
  return platform;
}

}  // namespace quor
