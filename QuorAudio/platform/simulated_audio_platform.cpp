/*
 * Plays devices, streams and a room in memory on a virtual clock that moves only through advance()
 * or the free-running thread. Opening a stream lists a SimStream in the shared Core, start() sets
 * its origin to the current time, and Core::advance() then runs the earliest due block or tick,
 * one after another, with the core lock held. Played sound is added to a ring buffer for the room,
 * from which the default input hears an echo. Streams share ownership of the Core, so they stay
 * usable after the platform is gone.
 */
#include "QuorAudio/platform/simulated_audio_platform.h"

#include "QuorAudio/platform/realtime_probe.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <thread>

namespace quor {

using namespace std::chrono_literals;

ScriptedSignal ScriptedSignal::silence() { return {}; }

ScriptedSignal ScriptedSignal::tone(double frequency, float amplitude) {
  ScriptedSignal signal;
  signal.kind_ = Kind::tone;
  signal.frequency_ = frequency;
  signal.amplitude_ = amplitude;
  return signal;
}

// The samples are moved behind a shared pointer to const data, so copies of the signal share one
// buffer instead of duplicating it.
ScriptedSignal ScriptedSignal::samples(std::vector<float> samples, bool loop) {
  ScriptedSignal signal;
  signal.kind_ = Kind::samples;
  signal.samples_ = std::make_shared<const std::vector<float>>(std::move(samples));
  signal.loop_ = loop;
  return signal;
}

// Reads raw floats in the machine's own byte order, without a header. Bytes that don't fill a last
// float are dropped, so 10 bytes give 2 samples. Only a file that can't be opened gives none; an
// empty one becomes a signal that reads as silence.
std::optional<ScriptedSignal> ScriptedSignal::file(const QString& path, bool loop) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  std::vector<float> values(static_cast<std::size_t>(bytes.size()) / sizeof(float));
  std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
  return samples(std::move(values), loop);
}

float ScriptedSignal::at(std::int64_t frame, double sampleRate) const {
  switch (kind_) {
    case Kind::silence:
      return 0.0f;
    case Kind::tone: {
      // The phase from the integer frame keeps long runs exact.
      const double cycles = std::fmod(static_cast<double>(frame) * frequency_ / sampleRate, 1.0);
      return amplitude_ * static_cast<float>(std::sin(2.0 * std::numbers::pi * cycles));
    }
    case Kind::samples: {
      const auto count = static_cast<std::int64_t>(samples_->size());
      // Also keeps the modulo below from dividing by zero when there are no samples.
      if (count == 0 || frame < 0) return 0.0f;
      if (frame >= count) {
        if (!loop_) return 0.0f;
        // With 3 looped samples, frame 7 reads sample 1.
        frame %= count;
      }
      return (*samples_)[static_cast<std::size_t>(frame)];
    }
  }
  return 0.0f;
}

namespace {

constexpr double kRoomRate = 48000.0;
// About 2.7 seconds at the room's rate; sound older than that is overwritten and no longer echoes.
constexpr std::int64_t kRoomFrames = 1 << 17;
constexpr Duration kTickPeriod = 10ms;

double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }
Duration fromSeconds(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

// Scatters the bits so that neighbouring inputs give unrelated-looking results. It depends on
// nothing but x, so the jitter built on it is the same in every run.
std::uint64_t mix64(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

enum class StreamKind { tap, input, output };

}  // namespace

// The state of one stream. Once it is listed in Core::streams it is changed only under
// Core::mutex.
struct SimStream {
  StreamKind kind = StreamKind::input;
  std::uint64_t serial = 0;
  AudioDeviceId device = 0;  // clock and place; 0 = the virtual clock (no device)
  bool followsDefault = false;
  PcmFormat format;
  double ppm = 0;
  Duration jitter{};
  std::int64_t blockFrames = 480;
  bool muted = false;

  // The virtual time of frame 0. Block times are computed from here and from the frame count
  // rather than summed up, so rounding errors don't add up over a long run.
  Duration origin{};
  std::int64_t frames = 0;
  // Unlike frames, this is not reset when the origin moves, so the jitter sequence goes on instead
  // of repeating.
  std::int64_t blocks = 0;
  Duration nextTick{};
  bool started = false;
  bool stopped = false;
  // Set when the device or the service went away and never cleared. Blocks still pass in time but
  // reach no callback; a tap's ticks go on, since running() doesn't look at this.
  bool dead = false;
  // Blocks that reached the callback; those skipped while stalled or dead don't count.
  std::int64_t callbacks = 0;

  AudioInputCallback io;
  AudioRenderCallback render;
  std::function<void()> tick;
  std::function<void()> configurationChanged;
  std::vector<float> buffer;

  // The rate measured in virtual time: 48000 Hz at 100 ppm gives 48004.8 frames a second, so a
  // block of 480 frames lasts slightly less than 10 ms.
  double clockRate() const { return format.sampleRate * (1.0 + ppm * 1e-6); }
  Duration timeOfFrame(std::int64_t frame) const {
    return origin + fromSeconds(static_cast<double>(frame) / clockRate());
  }
  // A block is due once its last frame has passed, plus a share of the jitter. The top 53 bits of
  // the hash divided by 2^53 give a fraction from 0 to just below 1: the first 480 frames at 48
  // kHz with 2 ms of jitter fall due between 10 and 12 ms after the origin. The delay is added to
  // the ideal time and isn't carried over to later blocks.
  Duration nextDue() const {
    const std::uint64_t r = mix64(serial * 1000003ULL + static_cast<std::uint64_t>(blocks));
    const double fraction = static_cast<double>(r >> 11) / 9007199254740992.0;
    return timeOfFrame(frames + blockFrames) +
           std::chrono::duration_cast<Duration>(jitter * fraction);
  }
  bool running() const { return started && !stopped; }
};

struct SimulatedAudioPlatform::Core {
  struct Device {
    SimulatedDeviceConfig config;
    ScriptedSignal input;
    bool stalled = false;
    std::vector<float> rendered;
  };
  struct Failure {
    SimulatedStep step;
    AudioError error;
    std::optional<AudioDeviceId> device;
  };
  struct Hang {
    SimulatedStep step;
    std::optional<AudioDeviceId> device;
  };
  // Its mutex is held while the handler runs, so ending the watch from another thread waits for a
  // handler that has already begun.
  struct Watcher {
    std::recursive_mutex mutex;
    bool alive = true;
    AudioPlatformSignal signal;
    std::function<void()> handler;
  };

  // Callbacks run with this held; being recursive, it lets a callback call back into the platform
  // or its stream on the same thread without deadlock.
  mutable std::recursive_mutex mutex;
  Duration now{};
  // now, readable without the lock from callbacks.
  std::atomic<std::int64_t> nowNs{0};
  ManualClock clock;
  std::map<AudioDeviceId, Device> devices;
  // Ids count up and are not reused. They never start at 0, which a stream's device field keeps
  // for the virtual clock.
  AudioDeviceId nextId = 100;
  std::uint64_t nextSerial = 1;
  std::optional<AudioDeviceId> defaultOutput;
  std::optional<AudioDeviceId> defaultInput;
  std::vector<std::shared_ptr<SimStream>> streams;
  ScriptedSignal systemSound;
  bool otherPlaying = false;
  bool micAuthorized = true;
  bool silentTapMayMeanDenied = true;
  std::optional<RoomEcho> echo;
  PcmFormat tapFormat{48000, 1, PcmSampleType::float32, true};
  std::int64_t tapBlock = 480;
  bool tapStalled = false;
  std::int64_t tapCallbacks = 0;
  std::vector<Failure> failures;
  std::vector<float> room = std::vector<float>(kRoomFrames, 0.0f);
  // The absolute frame index each room slot holds, -1 for none yet. Indexes 5 and 131077 share
  // slot 5, and the stamp tells which of them the sample belongs to.
  std::vector<std::int64_t> roomStamp = std::vector<std::int64_t>(kRoomFrames, -1);

  // Separate from the core mutex, so a step that hangs doesn't stop virtual time or the other
  // streams.
  std::mutex hangMutex;
  std::condition_variable hangCondition;
  std::vector<Hang> hangs;
  // Counts the releases; a held step waits for this to change, so one release frees every step
  // held at that moment and none that comes to hang later.
  std::uint64_t hangReleases = 0;
  std::size_t held = 0;

  std::mutex watcherMutex;
  std::vector<std::weak_ptr<Watcher>> watchers;

  std::mutex runnerMutex;
  std::thread runner;
  std::atomic<bool> running{false};

// g++ 12 at -O2 reports the copy of the error's text out of the variant as uninitialised; it is
// not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
  std::optional<AudioError> takeFailure(SimulatedStep step, std::optional<AudioDeviceId> device) {
    std::lock_guard lock(mutex);
    for (auto it = failures.begin(); it != failures.end(); ++it) {
      // A failure planned without a device matches any device. The oldest match is used up, so
      // each planned failure hits one step.
      if (it->step == step && (!it->device || it->device == device)) {
        AudioError error = it->error;
        failures.erase(it);
        return error;
      }
    }
    return std::nullopt;
  }
#pragma GCC diagnostic pop

  void waitIfHung(SimulatedStep step, std::optional<AudioDeviceId> device) {
    std::unique_lock lock(hangMutex);
    for (auto it = hangs.begin(); it != hangs.end(); ++it) {
      if (it->step == step && (!it->device || it->device == device)) {
        hangs.erase(it);
        // Remembered before waiting: a step that arrives at count 2 goes on when the count becomes
        // 3. Comparing counts also guards against spurious wakeups.
        const auto release = hangReleases;
        ++held;
        hangCondition.wait(lock, [&] { return hangReleases != release; });
        --held;
        return;
      }
    }
  }

  void notify(AudioPlatformSignal signal) {
    // The watchers are collected first and called without the list's lock, so a handler may
    // register another watch. The local shared pointers keep each watcher alive through its call.
    std::vector<std::shared_ptr<Watcher>> due;
    {
      std::lock_guard lock(watcherMutex);
      std::erase_if(watchers, [](const auto& w) { return w.expired(); });
      for (const auto& weak : watchers) {
        if (auto w = weak.lock(); w && w->signal == signal) due.push_back(w);
      }
    }
    for (const auto& w : due) {
      std::lock_guard lock(w->mutex);
      // Checked again under the watcher's own lock, because the watch may have ended since the
      // list was collected.
      if (w->alive) w->handler();
    }
  }

  std::int64_t roomIndex(Duration t) const {
    return static_cast<std::int64_t>(std::llround(seconds(t) * kRoomRate));
  }
  void addToRoom(std::int64_t index, float value) {
    if (index < 0) return;
    const auto slot = static_cast<std::size_t>(index % kRoomFrames);
    // The first sound for a new index clears what an older lap of the ring left there; later ones
    // add up, so sources playing at the same moment are mixed.
    if (roomStamp[slot] != index) {
      roomStamp[slot] = index;
      room[slot] = 0.0f;
    }
    room[slot] += value;
  }
  float roomAt(std::int64_t index) const {
    if (index < 0) return 0.0f;
    const auto slot = static_cast<std::size_t>(index % kRoomFrames);
    // A slot stamped with another index was overwritten or not played into yet, and counts as
    // silence.
    return roomStamp[slot] == index ? room[slot] : 0.0f;
  }
  float echoAt(std::int64_t index) const {
    if (!echo) return 0.0f;
    // Sums tail + 1 reflections 48 frames (1 ms) apart, each weaker by the decay. With a delay of
    // 20 ms and a tail of 2 it reads 960, 1008 and 1056 frames back, at gain, gain * decay and
    // gain * decay * decay.
    const auto first = static_cast<std::int64_t>(std::llround(seconds(echo->delay) * kRoomRate));
    float sum = 0.0f;
    float gain = echo->gain;
    for (int k = 0; k <= echo->tail; ++k) {
      sum += gain * roomAt(index - first - k * 48);
      gain *= echo->decay;
    }
    return sum;
  }

  // The device whose clock a stream follows now.
  std::optional<AudioDeviceId> placeOf(const SimStream& s) const {
    // Looked up anew for each block, so a following stream moves with the default, and has no
    // place while there is none.
    if (s.kind == StreamKind::output && s.followsDefault) return defaultOutput;
    // 0 means the virtual clock, which no removal can take away; for other streams an empty result
    // means that their device is gone.
    if (s.device == 0) return 0;
    return devices.contains(s.device) ? std::optional(s.device) : std::nullopt;
  }

  bool mutedTapRunning() const {
    return std::ranges::any_of(streams, [](const auto& s) {
      return s->kind == StreamKind::tap && s->running() && !s->dead && s->muted;
    });
  }

  // One due block of one stream; returns the notification to run after the lock is released.
  void runBlock(SimStream& s) {
    const std::int64_t first = s.frames;
    const std::int64_t count = s.blockFrames;
    const auto place = placeOf(s);
    const bool stalled = s.kind == StreamKind::tap
                             ? tapStalled
                             : (place && *place != 0 && devices.at(*place).stalled);
    // The counters move even when nothing is delivered. Otherwise a dead or stalled stream would
    // stay due at the same time and advance() would pick it forever. It also means that a stream
    // resumes after a stall at the current position of its signal, not where it left off.
    s.frames += count;
    s.blocks += 1;
    if (s.dead || !place || stalled) return;
    const int channels = std::max(1, s.format.channels);
    float* data = s.buffer.data();
    switch (s.kind) {
      case StreamKind::tap: {
        // A muted tap still hands the system sound to its callback but keeps it out of the room.
        // This is the one place where that sound enters the room, so without a running tap the
        // microphone gets no echo of it.
        const bool audible = !s.muted;
        for (std::int64_t i = 0; i < count; ++i) {
          const float v = systemSound.at(first + i, s.format.sampleRate);
          for (int c = 0; c < channels; ++c) data[i * channels + c] = v;
          if (audible) addToRoom(roomIndex(s.timeOfFrame(first + i)), v);
        }
        break;
      }
      case StreamKind::input: {
        const auto& device = devices.at(*place);
        // Only the default input hears the echo; the others deliver just their scripted signal.
        const bool hearsRoom = defaultInput && *defaultInput == *place;
        for (std::int64_t i = 0; i < count; ++i) {
          float v = device.input.at(first + i, s.format.sampleRate);
          if (hearsRoom) v += echoAt(roomIndex(s.timeOfFrame(first + i)));
          for (int c = 0; c < channels; ++c) data[i * channels + c] = v;
        }
        break;
      }
      case StreamKind::output:
        // Cleared before rendering, so frames the callback leaves untouched play as silence rather
        // than as the previous block.
        std::fill_n(data, count, 0.0f);
        break;
    }
    s.callbacks += 1;
    if (s.kind == StreamKind::output) {
      {
        // The scope ends before the recording below, whose vector may allocate; that must not be
        // counted against the callback.
        realtime::CallbackScope scope;
        s.render(data, count);
      }
      auto& device = devices.at(*place);
      device.rendered.insert(device.rendered.end(), data, data + count);
      // Only the default output sounds in the room; what other devices play is recorded but makes
      // no echo.
      if (defaultOutput && *defaultOutput == *place) {
        for (std::int64_t i = 0; i < count; ++i) {
          addToRoom(roomIndex(s.timeOfFrame(first + i)), data[i]);
        }
      }
      return;
    }
    if (s.kind == StreamKind::tap) tapCallbacks += 1;
    // One interleaved view with its size in bytes, 4 for each float: 480 stereo frames make 3840.
    const AudioBufferView view{data, static_cast<std::uint32_t>(channels),
                               static_cast<std::uint32_t>(count * channels * 4)};
    const PcmBufferList list{std::span<const AudioBufferView>(&view, 1),
                             static_cast<std::uint32_t>(count)};
    realtime::CallbackScope scope;
    s.io(list);
  }

  // Runs everything due up to now + duration in order of time. The lock is taken anew for each
  // event, so other threads can start, stop or change streams in between.
  void advance(Duration duration) {
    Duration target;
    {
      std::lock_guard lock(mutex);
      target = now + duration;
    }
    for (;;) {
      std::unique_lock lock(mutex);
      SimStream* next = nullptr;
      bool isTick = false;
      Duration due = target;
      for (const auto& s : streams) {
        if (!s->running()) continue;
        // The first candidate may be due exactly at the target; later ones must be strictly
        // earlier. Ties therefore go to the stream opened first and, within a tap, to the block
        // before the tick: with both due at 10 ms, io runs and the tick follows on the next pass.
        if (const Duration d = s->nextDue(); d <= due && (next == nullptr || d < due)) {
          next = s.get();
          due = d;
          isTick = false;
        }
        if (s->kind == StreamKind::tap && s->tick && s->nextTick <= due &&
            (next == nullptr || s->nextTick < due)) {
          next = s.get();
          due = s->nextTick;
          isTick = true;
        }
      }
      if (next == nullptr) {
        now = target;
        nowNs.store(now.count(), std::memory_order_release);
        return;
      }
      // Jitter longer than a block can make a later block due before an earlier one: with 10 ms
      // blocks and 15 ms of jitter, the first may fall at 24 ms and the second at 21. Time must
      // not run backwards then.
      now = std::max(now, due);
      nowNs.store(now.count(), std::memory_order_release);
      if (isTick) {
        // Counted from the previous due time, so ticks keep their 10 ms grid from the start of the
        // tap.
        next->nextTick += kTickPeriod;
        realtime::CallbackScope scope;
        next->tick();
      } else {
        runBlock(*next);
      }
    }
  }

  // The stream is listed before its format, buffer and callbacks are filled in. That works because
  // advance() passes over streams that have not started.
  std::shared_ptr<SimStream> add(StreamKind kind) {
    auto s = std::make_shared<SimStream>();
    s->kind = kind;
    std::lock_guard lock(mutex);
    s->serial = nextSerial++;
    streams.push_back(s);
    return s;
  }
};

namespace {

class SimulatedStream final : public AudioIoStream {
 public:
  SimulatedStream(std::shared_ptr<SimulatedAudioPlatform::Core> core,
                  std::shared_ptr<SimStream> stream, SimulatedStep startStep)
      : core_(std::move(core)), stream_(std::move(stream)), startStep_(startStep) {}
  ~SimulatedStream() override {
    stop();
    // Once stop() has returned no callback uses the stream, so it can leave the list; its callback
    // count goes with it.
    std::lock_guard lock(core_->mutex);
    std::erase(core_->streams, stream_);
  }

  PcmFormat format() const override { return stream_->format; }

  std::expected<void, AudioError> start() override {
    std::optional<AudioDeviceId> device;
    {
      std::lock_guard lock(core_->mutex);
      device = core_->placeOf(*stream_);
    }
    // Planned failures and hangs are handled without the core lock, so time and other streams go
    // on while this start is held up.
    if (auto error = core_->takeFailure(startStep_, device)) return std::unexpected(*error);
    core_->waitIfHung(startStep_, device);
    std::lock_guard lock(core_->mutex);
    // stop() may have been called during the hang. It is final: a stopped stream can't be started
    // again.
    if (stream_->stopped) return std::unexpected(AudioError::captureFailed("stream closed"));
    auto& s = *stream_;
    s.started = true;
    // Frame 0 is now, so the first block comes one block length later, not at once.
    s.origin = core_->now;
    s.frames = 0;
    s.nextTick = core_->now + kTickPeriod;
    return {};
  }

  void stop() override {
    // Callbacks run under this lock, so taking it waits for one running on another thread, and no
    // new one begins afterwards. A callback that stops its own stream gets through, since the lock
    // is recursive.
    std::lock_guard lock(core_->mutex);
    stream_->stopped = true;
  }

  void sync(const std::function<void()>& job) override {
    // The lock that callbacks and ticks run under, so the job can't overlap them. The job runs
    // whether or not the stream has started, and holds up virtual time until it returns.
    std::lock_guard lock(core_->mutex);
    job();
  }

 private:
  std::shared_ptr<SimulatedAudioPlatform::Core> core_;
  std::shared_ptr<SimStream> stream_;
  SimulatedStep startStep_;
};

class SimulatedWatch final : public AudioPlatformWatch {
 public:
  explicit SimulatedWatch(std::shared_ptr<SimulatedAudioPlatform::Core::Watcher> watcher)
      : watcher_(std::move(watcher)) {}
  ~SimulatedWatch() override {
    std::lock_guard lock(watcher_->mutex);
    watcher_->alive = false;
    // Frees whatever the handler captured now, even if notify() still holds the watcher for a
    // moment.
    watcher_->handler = nullptr;
  }

 private:
  std::shared_ptr<SimulatedAudioPlatform::Core::Watcher> watcher_;
};

}  // namespace

SimulatedAudioPlatform::SimulatedAudioPlatform() : core_(std::make_shared<Core>()) {}

SimulatedAudioPlatform::~SimulatedAudioPlatform() {
  // The runner is joined first; then steps still held on other threads are let go, so they don't
  // wait for a release that can no longer come.
  stopFreeRunning();
  releaseHangs();
}

AudioDeviceId SimulatedAudioPlatform::addDevice(const SimulatedDeviceConfig& config) {
  AudioDeviceId id;
  {
    std::lock_guard lock(core_->mutex);
    id = core_->nextId++;
    core_->devices[id] = Core::Device{config, ScriptedSignal::silence(), false, {}};
    // The first device with a matching side becomes the default. Watchers hear of this as
    // devicesChanged alone.
    if (config.outputChannels > 0 && !core_->defaultOutput) core_->defaultOutput = id;
    if (config.inputChannels > 0 && !core_->defaultInput) core_->defaultInput = id;
  }
  // Sent after the core lock is released, so a handler may wait for another thread that needs that
  // lock.
  core_->notify(AudioPlatformSignal::devicesChanged);
  return id;
}

void SimulatedAudioPlatform::removeDevice(AudioDeviceId id) {
  std::vector<std::function<void()>> changed;
  bool outputChanged = false;
  bool inputChanged = false;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->devices.erase(id) == 0) return;
    for (const auto& s : core_->streams) {
      // Streams pinned to the device die, including a tap that took its clock from it. An output
      // that follows the default lives on and plays wherever the default goes.
      if (s->device == id && !s->followsDefault) {
        s->dead = true;
        if (s->kind == StreamKind::input && s->configurationChanged && s->running()) {
          // Copied, so that it can be called without the lock and even if its stream is destroyed
          // in the meantime.
          changed.push_back(s->configurationChanged);
        }
      }
    }
    // The map is ordered by id, so the oldest remaining device with the needed side takes over:
    // with 101 input-only and 102 an output, removing 100 makes 102 the default output.
    auto firstWith = [&](auto channels) -> std::optional<AudioDeviceId> {
      for (const auto& [other, device] : core_->devices) {
        if (channels(device.config) > 0) return other;
      }
      return std::nullopt;
    };
    if (core_->defaultOutput == id) {
      core_->defaultOutput = firstWith([](const auto& c) { return c.outputChannels; });
      outputChanged = true;
    }
    if (core_->defaultInput == id) {
      core_->defaultInput = firstWith([](const auto& c) { return c.inputChannels; });
      inputChanged = true;
    }
  }
  // By now the device is gone and the new defaults are in place, so every handler that asks the
  // platform sees the final state.
  for (const auto& handler : changed) handler();
  core_->notify(AudioPlatformSignal::devicesChanged);
  if (outputChanged) core_->notify(AudioPlatformSignal::defaultOutputChanged);
  if (inputChanged) core_->notify(AudioPlatformSignal::defaultInputChanged);
}

void SimulatedAudioPlatform::setDefaultOutput(std::optional<AudioDeviceId> id) {
  {
    std::lock_guard lock(core_->mutex);
    core_->defaultOutput = id;
    // Streams that follow the default start counting on the new device's clock.
    for (const auto& s : core_->streams) {
      if (s->kind == StreamKind::output && s->followsDefault && s->running()) {
        s->origin = core_->now;
        s->frames = 0;
      }
    }
  }
  core_->notify(AudioPlatformSignal::defaultOutputChanged);
}

void SimulatedAudioPlatform::setDefaultInput(std::optional<AudioDeviceId> id) {
  {
    std::lock_guard lock(core_->mutex);
    core_->defaultInput = id;
  }
  core_->notify(AudioPlatformSignal::defaultInputChanged);
}

void SimulatedAudioPlatform::restartService() {
  {
    std::lock_guard lock(core_->mutex);
    // Nothing revives these streams, not even start(); their owners have to open new ones. Devices
    // and defaults are kept.
    for (const auto& s : core_->streams) s->dead = true;
  }
  core_->notify(AudioPlatformSignal::serviceRestarted);
}

void SimulatedAudioPlatform::setInputSignal(AudioDeviceId id, ScriptedSignal signal) {
  std::lock_guard lock(core_->mutex);
  if (auto it = core_->devices.find(id); it != core_->devices.end()) {
    it->second.input = std::move(signal);
  }
}

void SimulatedAudioPlatform::setSystemSound(ScriptedSignal signal) {
  std::lock_guard lock(core_->mutex);
  core_->systemSound = std::move(signal);
}

void SimulatedAudioPlatform::setOtherProcessPlaying(bool playing) {
  std::lock_guard lock(core_->mutex);
  core_->otherPlaying = playing;
}

void SimulatedAudioPlatform::setMicrophoneAuthorized(bool authorized) {
  std::lock_guard lock(core_->mutex);
  core_->micAuthorized = authorized;
}

void SimulatedAudioPlatform::setRoomEcho(std::optional<RoomEcho> echo) {
  std::lock_guard lock(core_->mutex);
  core_->echo = echo;
}

// Applies to taps opened from now on; an open tap keeps the format and block size its buffer was
// made for.
void SimulatedAudioPlatform::setTapFormat(PcmFormat format, std::int64_t blockFrames) {
  std::lock_guard lock(core_->mutex);
  core_->tapFormat = format;
  core_->tapBlock = blockFrames;
}

void SimulatedAudioPlatform::setTapStalled(bool stalled) {
  std::lock_guard lock(core_->mutex);
  // Stops the tap's io only; its ticks keep coming, as for a tap that delivers nothing.
  core_->tapStalled = stalled;
}

void SimulatedAudioPlatform::setDeviceStalled(AudioDeviceId id, bool stalled) {
  std::lock_guard lock(core_->mutex);
  if (auto it = core_->devices.find(id); it != core_->devices.end()) it->second.stalled = stalled;
}

void SimulatedAudioPlatform::failNext(SimulatedStep step, AudioError error,
                                      std::optional<AudioDeviceId> device) {
  std::lock_guard lock(core_->mutex);
  core_->failures.push_back({step, std::move(error), device});
}

void SimulatedAudioPlatform::hangNext(SimulatedStep step, std::optional<AudioDeviceId> device) {
  std::lock_guard lock(core_->hangMutex);
  core_->hangs.push_back({step, device});
}

std::size_t SimulatedAudioPlatform::heldSteps() const {
  std::lock_guard lock(core_->hangMutex);
  return core_->held;
}

void SimulatedAudioPlatform::releaseHangs() {
  {
    std::lock_guard lock(core_->hangMutex);
    // Hangs that no step has reached yet are cancelled too, so a caller that wants a step held
    // first has to wait until heldSteps() counts it.
    core_->hangs.clear();
    core_->hangReleases += 1;
  }
  core_->hangCondition.notify_all();
}

// Moves the audio and the manual clock on in turns of at most 10 ms, so 25 ms becomes 10, 10 and
// 5. Audio goes first: the blocks due in a slice are delivered before the clock reaches its end.
// Zero or a negative duration does nothing.
void SimulatedAudioPlatform::advance(Duration duration) {
  while (duration > Duration::zero()) {
    const Duration slice = std::min(duration, kTickPeriod);
    core_->advance(slice);
    core_->clock.advance(slice);
    duration -= slice;
  }
}

ManualClock& SimulatedAudioPlatform::clock() { return core_->clock; }

Duration SimulatedAudioPlatform::audioTime() const noexcept {
  return Duration(core_->nowNs.load(std::memory_order_acquire));
}

Duration SimulatedAudioPlatform::now() const {
  std::lock_guard lock(core_->mutex);
  return core_->now;
}

void SimulatedAudioPlatform::startFreeRunning() {
  std::lock_guard lock(core_->runnerMutex);
  if (core_->running.exchange(true)) return;
  // The thread holds the core itself rather than the platform object.
  core_->runner = std::thread([core = core_] {
    auto next = std::chrono::steady_clock::now();
    while (core->running.load()) {
      // Each deadline builds on the last one, so a late wakeup is made up by shorter sleeps and
      // virtual time keeps pace with real time.
      next += kTickPeriod;
      std::this_thread::sleep_until(next);
      core->advance(kTickPeriod);
      core->clock.advance(kTickPeriod);
    }
  });
}

void SimulatedAudioPlatform::stopFreeRunning() {
  std::lock_guard lock(core_->runnerMutex);
  if (!core_->running.exchange(false)) return;
  // Waits for the step in progress. It must not be called from a callback or handler on the runner
  // thread, which would join itself, nor from a sync() job, whose lock the runner may need to
  // finish.
  core_->runner.join();
}

std::vector<float> SimulatedAudioPlatform::rendered(AudioDeviceId id) const {
  std::lock_guard lock(core_->mutex);
  auto it = core_->devices.find(id);
  // A copy of everything the device has played; the record goes when the device is removed.
  return it == core_->devices.end() ? std::vector<float>{} : it->second.rendered;
}

std::int64_t SimulatedAudioPlatform::tapCallbacks() const {
  std::lock_guard lock(core_->mutex);
  return core_->tapCallbacks;
}

std::int64_t SimulatedAudioPlatform::inputCallbacks(AudioDeviceId id) const {
  std::lock_guard lock(core_->mutex);
  std::int64_t total = 0;
  for (const auto& s : core_->streams) {
    // Covers only streams that still exist; destroying one takes its count out of the total.
    if (s->kind == StreamKind::input && s->device == id) total += s->callbacks;
  }
  return total;
}

int SimulatedAudioPlatform::openStreams() const {
  std::lock_guard lock(core_->mutex);
  return static_cast<int>(
      std::ranges::count_if(core_->streams, [](const auto& s) { return !s->stopped; }));
}

bool SimulatedAudioPlatform::tapOpen() const {
  std::lock_guard lock(core_->mutex);
  return std::ranges::any_of(
      core_->streams, [](const auto& s) { return s->kind == StreamKind::tap && !s->stopped; });
}

std::optional<AudioDeviceId> SimulatedAudioPlatform::defaultOutputDevice() {
  std::lock_guard lock(core_->mutex);
  return core_->defaultOutput;
}

std::optional<AudioDeviceId> SimulatedAudioPlatform::defaultInputDevice() {
  std::lock_guard lock(core_->mutex);
  return core_->defaultInput;
}

std::optional<AudioDeviceId> SimulatedAudioPlatform::deviceByUID(const QString& uid) {
  std::lock_guard lock(core_->mutex);
  for (const auto& [id, device] : core_->devices) {
    if (device.config.uid == uid) return id;
  }
  return std::nullopt;
}

std::optional<AudioDeviceDescription> SimulatedAudioPlatform::device(AudioDeviceId id) {
  std::lock_guard lock(core_->mutex);
  auto it = core_->devices.find(id);
  if (it == core_->devices.end()) return std::nullopt;
  const auto& c = it->second.config;
  return AudioDeviceDescription{
      id, c.uid, c.transportType, c.inputChannels, c.outputChannels, c.sampleRate, c.modelUID};
}

bool SimulatedAudioPlatform::anyOtherProcessPlaying() {
  std::lock_guard lock(core_->mutex);
  return core_->otherPlaying;
}

bool SimulatedAudioPlatform::microphoneAuthorized() {
  std::lock_guard lock(core_->mutex);
  return core_->micAuthorized;
}

void SimulatedAudioPlatform::setSilentTapMayMeanDenied(bool may) {
  std::lock_guard lock(core_->mutex);
  core_->silentTapMayMeanDenied = may;
}

bool SimulatedAudioPlatform::silentTapMayMeanDenied() {
  std::lock_guard lock(core_->mutex);
  return core_->silentTapMayMeanDenied;
}

std::unique_ptr<AudioPlatformWatch> SimulatedAudioPlatform::watch(AudioPlatformSignal signal,
                                                                  std::function<void()> handler) {
  auto watcher = std::make_shared<Core::Watcher>();
  watcher->signal = signal;
  watcher->handler = std::move(handler);
  {
    std::lock_guard lock(core_->watcherMutex);
    // The list keeps only a weak reference. The returned watch owns the watcher, so dropping it
    // ends the entry, and notify() sweeps it out later.
    core_->watchers.push_back(watcher);
  }
  return std::make_unique<SimulatedWatch>(std::move(watcher));
}

std::expected<std::unique_ptr<AudioIoStream>, AudioError> SimulatedAudioPlatform::openSystemTap(
    const SystemTapOptions& options, SystemTapCallbacks callbacks) {
  std::optional<AudioDeviceId> clock;
  {
    std::lock_guard lock(core_->mutex);
    // The tap takes its pace from the output that is the default right now and stays with it. With
    // no default it runs on the virtual clock, without drift or jitter.
    clock = core_->defaultOutput;
  }
  if (auto error = core_->takeFailure(SimulatedStep::openTap, clock)) {
    return std::unexpected(*error);
  }
  auto s = core_->add(StreamKind::tap);
  std::lock_guard lock(core_->mutex);
  s->device = clock.value_or(0);
  if (clock) s->ppm = core_->devices.at(*clock).config.driftPpm;
  if (clock) s->jitter = core_->devices.at(*clock).config.jitter;
  s->format = core_->tapFormat;
  s->blockFrames = core_->tapBlock;
  s->muted = options.muted;
  s->io = std::move(callbacks.io);
  s->tick = std::move(callbacks.tick);
  // Sized once here for a whole block, with the same minimum of one channel as runBlock(), which
  // writes into it without checking.
  s->buffer.assign(static_cast<std::size_t>(s->blockFrames * std::max(1, s->format.channels)),
                   0.0f);
  return std::make_unique<SimulatedStream>(core_, s, SimulatedStep::startTap);
}

std::expected<std::unique_ptr<AudioIoStream>, AudioError> SimulatedAudioPlatform::openInput(
    std::optional<AudioDeviceId> device, std::int64_t /*bufferFrames*/, AudioInputCallback io,
    std::function<void()> configurationChanged) {
  std::optional<SimulatedDeviceConfig> config;
  AudioDeviceId id = 0;
  {
    std::lock_guard lock(core_->mutex);
    // Without a device the current default is chosen once; unlike an output, the input then stays
    // pinned to it when the default changes.
    const auto chosen = device ? device : core_->defaultInput;
    if (chosen) {
      if (auto it = core_->devices.find(*chosen); it != core_->devices.end()) {
        config = it->second.config;
        id = *chosen;
      }
    }
  }
  // Checked before the planned failures, so an open that finds no usable device doesn't use one
  // up.
  if (!config || config->inputChannels < 1) return std::unexpected(AudioError::unavailable());
  if (auto error = core_->takeFailure(SimulatedStep::openInput, id)) {
    return std::unexpected(*error);
  }
  auto s = core_->add(StreamKind::input);
  std::lock_guard lock(core_->mutex);
  s->device = id;
  s->format = PcmFormat{config->sampleRate, config->inputChannels, PcmSampleType::float32, true};
  s->ppm = config->driftPpm;
  s->jitter = config->jitter;
  // The device's configured block size decides; the size the caller asked for is ignored.
  s->blockFrames = config->blockFrames;
  s->io = std::move(io);
  s->configurationChanged = std::move(configurationChanged);
  s->buffer.assign(static_cast<std::size_t>(s->blockFrames * config->inputChannels), 0.0f);
  return std::make_unique<SimulatedStream>(core_, s, SimulatedStep::startInput);
}

std::expected<std::unique_ptr<AudioIoStream>, AudioError> SimulatedAudioPlatform::openOutput(
    std::optional<AudioDeviceId> device, std::int64_t /*bufferFrames*/,
    AudioRenderCallback render) {
  std::optional<SimulatedDeviceConfig> config;
  AudioDeviceId id = 0;
  {
    std::lock_guard lock(core_->mutex);
    const auto chosen = device ? device : core_->defaultOutput;
    if (chosen) {
      if (auto it = core_->devices.find(*chosen); it != core_->devices.end()) {
        config = it->second.config;
        id = *chosen;
      }
    }
  }
  if (!config || config->outputChannels < 1) return std::unexpected(AudioError::unavailable());
  if (auto error = core_->takeFailure(SimulatedStep::openOutput, id)) {
    return std::unexpected(*error);
  }
  auto s = core_->add(StreamKind::output);
  std::lock_guard lock(core_->mutex);
  s->device = id;
  // Only an output opened without a device moves with the default; a pinned one goes dead when its
  // device is removed.
  s->followsDefault = !device.has_value();
  // Fixed whatever the device's own rate and channels are, so the buffer needs just one float for
  // each frame.
  s->format = PcmFormat{48000, 1, PcmSampleType::float32, true};
  s->ppm = config->driftPpm;
  s->jitter = config->jitter;
  s->blockFrames = config->blockFrames;
  s->render = std::move(render);
  s->buffer.assign(static_cast<std::size_t>(s->blockFrames), 0.0f);
  return std::make_unique<SimulatedStream>(core_, s, SimulatedStep::startOutput);
}

}  // namespace quor
