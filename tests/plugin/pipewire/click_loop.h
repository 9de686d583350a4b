#pragma once

// A writer that plays one click on request into a sink and a recorder of a source, both in this
// process on one PipeWire connection, each asking for the same quantum. Each click is stamped in
// both real-time callbacks with the monotonic clock and with the graph cycle (the driver's clock
// position) it was written in and first heard in.
//
//   ClickLoop loop("io.quortech.translate.virtualmic.sink", "io.quortech.translate.virtualmic",
//                  256, "io.quortech.translate");
//   if (loop.ready(20s)) auto click = loop.click(2s);

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor::test {

class ClickLoop {
 public:
  struct Click {
    std::int64_t sentNs = 0;
    std::int64_t heardNs = 0;
    std::uint64_t sentCycle = 0;   // clock position of the writer's cycle
    std::uint64_t heardCycle = 0;  // clock position of the recorder's cycle
    std::uint32_t offset = 0;      // frame of the recorder's block the click starts at
    std::uint32_t quantum = 0;     // frames of that block
    double latencyMs() const { return double(heardNs - sentNs) / 1e6; }
  };

  // With no sink, the clicks are played by another writer, which calls takeClick().
  ClickLoop(const std::string& sink, const std::string& source, std::uint32_t quantum,
            const std::string& applicationId);
  ~ClickLoop();
  ClickLoop(const ClickLoop&) = delete;
  ClickLoop& operator=(const ClickLoop&) = delete;

  // Whether both streams run (at the quantum asked for, unless the graph may choose another) and
  // a click has gone all the way round, however long a loaded machine takes to link them (until
  // `limit`).
  bool ready(std::chrono::milliseconds limit, bool atQuantumAsked = true);
  // Plays one click once the previous one has passed, and waits up to `limit` for the recorder.
  std::optional<Click> click(std::chrono::milliseconds limit);
  // Of the clicks that never came round: how many the writer never played (it was not called),
  // and how many it played that the recorder never heard.
  int unplayed() const { return unplayed_; }
  int unheard() const { return unheard_; }
  // What the streams did so far, for a failure's message.
  std::string describe() const;
  // Real-time, for another writer: whether to play the click in the block it is writing now.
  bool takeClick();

  struct State;

 private:
  std::unique_ptr<State> state_;
  int unplayed_ = 0;
  int unheard_ = 0;
};

}  // namespace quor::test
