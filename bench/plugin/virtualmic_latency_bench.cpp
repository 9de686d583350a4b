// The virtual microphone on a private PipeWire (the benchmark re-runs itself inside
// with_pipewire.sh and is itself the allowed writer), beside its reference: PipeWire's own
// module-loopback, loaded in the same daemon with a sink and a source of the same format.
//
//  - write -> recorder: one click at a time, timed from the writer's callback to the recorder's
//    callback that first sees it, at quanta 256 and 1024. Target: within 1 ms of module-loopback.
//    Also counted: clicks heard in the graph cycle they were written in.
//  - cost per quantum in the daemon: the busy time of the two nodes of each (pw-profiler; the
//    output side runs the source, as module-loopback's capture runs its playback), measured over
//    the same graph cycles for both, and their ratio within each cycle. Target: at most 1.2x
//    module-loopback.
//  - the same click written the way the application writes: through our audio platform's output
//    (480-frame blocks), into each of the two sinks.
//
// Subject and reference run at once; their clicks alternate, the first of each pair changing
// from round to round. Each figure is min / median / max over the rounds of the round's median.
// Options: --rounds N (default 3), --clicks N a round (default 20), --profile S seconds a round
// (default 2), --part streams|platform (default both).

#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "bench/support/side_by_side.h"
#include "tests/audio/pipewire/pipewire_test_support.h"
#include "tests/plugin/pipewire/click_loop.h"
#include "tests/plugin/pipewire/virtualmic_pipewire_support.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quor::bench::SideBySide;
using quor::test::ClickLoop;

[[maybe_unused]] const bool kReexecuted =
    quor::test::reexecInsidePrivatePipeWire(QUOR_PIPEWIRE_SCRIPT);

constexpr char kSource[] = "io.quortech.translate.virtualmic";
constexpr char kSink[] = "io.quortech.translate.virtualmic.sink";
constexpr char kReferenceSource[] = "quor-bench-loopback";
constexpr char kReferenceSink[] = "quor-bench-loopback.sink";
constexpr char kApplication[] = "io.quortech.translate";

// Loads our module (naming this program as the allowed writer) and module-loopback.
bool loadModules() {
  namespace fs = std::filesystem;
  const fs::path config =
      fs::path(std::getenv("XDG_CONFIG_HOME")) / "pipewire/pipewire.conf.d/60-quor-virtualmic.conf";
  const fs::path module = fs::path(QUOR_VIRTUALMIC_MODULE).replace_extension();
  std::ofstream(config)
      << "context.modules = [\n  { name = \""
      << fs::relative(module, QUOR_PIPEWIRE_MODULE_DIR).string()
      << "\"\n    args = { quor.virtualmic.allowed-binary = \""
      << fs::read_symlink("/proc/self/exe").string() << "\" } }\n"
      << "  { name = libpipewire-module-loopback\n    args = {\n"
      << "      node.description = \"Benchmark loopback\"\n"
      << "      capture.props = { node.name = \"" << kReferenceSink
      << "\" media.class = \"Audio/Sink\" audio.position = [ FL FR ] priority.session = 0 }\n"
      << "      playback.props = { node.name = \"" << kReferenceSource
      << "\" media.class = \"Audio/Source\" audio.position = [ FL FR ] priority.session = 0 }\n"
      << "    } }\n]\n";
  return quor::test::restartPipeWire() && quor::test::waitForNode(kSource, true) &&
         quor::test::waitForNode(kSink, true) && quor::test::waitForNode(kReferenceSource, true) &&
         quor::test::waitForNode(kReferenceSink, true);
}

// Node ids by node name, from pw-cli.
std::map<std::string, std::string> nodeIds() {
  std::map<std::string, std::string> ids;
  std::istringstream lines(quor::test::commandOutput("pw-cli ls Node 2>/dev/null"));
  std::string id;
  for (std::string line; std::getline(lines, line);) {
    if (const auto at = line.find("\tid "); at != std::string::npos) {
      id = line.substr(at + 4, line.find(',', at) - at - 4);
    } else if (const auto name = line.find("node.name = \""); name != std::string::npos) {
      const auto start = name + 13;
      ids[line.substr(start, line.find('"', start) - start)] = id;
    }
  }
  return ids;
}

// Busy time (µs) per cycle of each of two groups of nodes over `seconds` of pw-profiler's log:
// the time from a node's wake-up to its finish, summed over the group's nodes in each cycle.
struct Busy {
  double subject = 0;    // median over the cycles
  double reference = 0;  // median over the cycles
  double ratio = 0;      // median over the cycles of the one cycle's ratio
  std::size_t cycles = 0;
};

Busy profileBusy(const std::vector<std::string>& subject, const std::vector<std::string>& reference,
                 int seconds) {
  const std::string log = std::string(std::getenv("QUOR_PIPEWIRE_STATE")) + "/profiler.log";
  std::filesystem::remove(log);
  std::system(("cd \"$QUOR_PIPEWIRE_STATE\" && timeout -s INT " + std::to_string(seconds) +
               " pw-profiler -o profiler.log >/dev/null 2>&1")
                  .c_str());
  // A line: four figures of the driver, then eight per follower: id, signal, awake, finish,
  // wait, busy, status, xruns (µs from the driver's signal).
  std::vector<double> s;
  std::vector<double> r;
  std::vector<double> ratios;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    std::map<std::string, double> byNode;
    for (std::size_t at = 4; at + 8 <= fields.size(); at += 8) {
      if (fields[at].find_first_not_of(' ') == std::string::npos) continue;
      byNode[fields[at]] = std::atof(fields[at + 5].c_str());
    }
    const auto sum = [&](const std::vector<std::string>& ids) -> std::optional<double> {
      double total = 0;
      for (const auto& id : ids) {
        const auto it = byNode.find(id);
        if (it == byNode.end()) return std::nullopt;
        total += it->second;
      }
      return total;
    };
    const auto a = sum(subject);
    const auto b = sum(reference);
    if (!a || !b || *b <= 0) continue;
    s.push_back(*a);
    r.push_back(*b);
    ratios.push_back(*a / *b);
  }
  return {quor::bench::medianOf(s), quor::bench::medianOf(r), quor::bench::medianOf(ratios),
          s.size()};
}

struct Options {
  int rounds = 3;
  int clicks = 20;
  int profileSeconds = 2;
  std::string part;  // "streams" or "platform"; both when empty
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds") o.rounds = std::max(3, std::atoi(argv[++i]));
    if (arg == "--clicks") o.clicks = std::max(1, std::atoi(argv[++i]));
    if (arg == "--profile") o.profileSeconds = std::max(1, std::atoi(argv[++i]));
    if (arg == "--part") o.part = argv[++i];
  }
  return o;
}

// One click of each, in the order the round asks. A click lost on the way (a cycle the loaded
// machine ran late) is played again, up to four times; false when one never arrived.
bool clickPair(ClickLoop& subject, ClickLoop& reference, bool subjectFirst,
               std::vector<ClickLoop::Click>& s, std::vector<ClickLoop::Click>& r) {
  ClickLoop* order[2] = {&subject, &reference};
  if (!subjectFirst) std::swap(order[0], order[1]);
  for (ClickLoop* loop : order) {
    std::optional<ClickLoop::Click> click;
    for (int attempt = 0; attempt < 5 && !click; ++attempt) click = loop->click(2s);
    if (!click) return false;
    (loop == &subject ? s : r).push_back(*click);
  }
  return true;
}

// The clicks played again, when there were any.
void printLost(const ClickLoop& subject, const ClickLoop& reference) {
  if (subject.unplayed() + subject.unheard() + reference.unplayed() + reference.unheard() == 0)
    return;
  std::printf(
      "%-28s clicks lost and played again: subject %d unheard, %d unplayed; reference %d "
      "unheard, %d unplayed\n",
      "", subject.unheard(), subject.unplayed(), reference.unheard(), reference.unplayed());
}

std::vector<double> latencies(const std::vector<ClickLoop::Click>& clicks) {
  std::vector<double> ms;
  for (const auto& c : clicks) ms.push_back(c.latencyMs());
  return ms;
}

int missed(const char* what, const ClickLoop& subject, const ClickLoop& reference) {
  std::printf(
      "FAILED: %s: a click never reached the recorder in five tries after the way was "
      "open: subject: %s; reference: %s\n",
      what, subject.describe().c_str(), reference.describe().c_str());
  printLost(subject, reference);
  return 1;
}

int measureStreams(const Options& o, std::uint32_t quantum) {
  ClickLoop subject(kSink, kSource, quantum, kApplication);
  ClickLoop reference(kReferenceSink, kReferenceSource, quantum, kApplication);
  if (!subject.ready(60s) || !reference.ready(60s)) {
    std::printf("FAILED: quantum %u: no click came round: subject: %s; reference: %s\n", quantum,
                subject.describe().c_str(), reference.describe().c_str());
    return 1;
  }
  const auto ids = nodeIds();
  const std::vector<std::string> subjectNodes = {ids.at(kSink), ids.at(kSource)};
  const std::vector<std::string> referenceNodes = {ids.at(kReferenceSink),
                                                   ids.at(kReferenceSource)};
  SideBySide latency;
  SideBySide cost;
  std::vector<double> cycleRatios;
  int sameCycle = 0;
  int total = 0;
  std::size_t profiled = 0;
  for (int round = 0; round < o.rounds; ++round) {
    std::vector<ClickLoop::Click> s;
    std::vector<ClickLoop::Click> r;
    for (int i = 0; i < o.clicks; ++i) {
      if (!clickPair(subject, reference, (i + round) % 2 == 0, s, r))
        return missed("streams", subject, reference);
    }
    latency.add(quor::bench::medianOf(latencies(s)), quor::bench::medianOf(latencies(r)));
    for (const auto& c : s) sameCycle += c.heardCycle == c.sentCycle ? 1 : 0;
    total += int(s.size());
    const Busy busy = profileBusy(subjectNodes, referenceNodes, o.profileSeconds);
    profiled += busy.cycles;
    cost.add(busy.subject, busy.reference);
    cycleRatios.push_back(busy.ratio);
  }
  const std::string q = "quantum " + std::to_string(quantum);
  quor::bench::printRow(q + ", write->recorder ms", latency);
  const auto difference = latency.difference();
  std::printf("%-28s subject - reference, ms: %s (target <= 1)\n", "",
              quor::bench::format(difference).c_str());
  std::printf("%-28s heard in the cycle written: %d of %d clicks\n", "", sameCycle, total);
  printLost(subject, reference);
  quor::bench::printRow(q + ", daemon us/quantum", cost, "%.1f");
  std::printf(
      "%-28s ratio within each cycle (median of a round): %s (%zu profiled cycles; "
      "target <= 1.2)\n",
      "", quor::bench::format(quor::bench::spreadOf(cycleRatios), "%.2f").c_str(), profiled);
  return 0;
}

// The application's way of writing: our platform's output, pinned to each sink.
int measurePlatform(const Options& o) {
  auto opened = quor::openPipeWireAudioPlatform();
  if (!opened) return std::printf("FAILED: no PipeWire\n"), 1;
  auto platform = std::shared_ptr<quor::AudioPlatform>(std::move(*opened));
  const quor::VirtualMicProbe probe{platform, {}};
  const auto device = probe.deviceID();
  const auto referenceDevice = platform->deviceByUID(QString::fromLatin1(kReferenceSink));
  if (!device || !referenceDevice)
    return std::printf("FAILED: the sinks were not found by the platform\n"), 1;
  ClickLoop subject("", kSource, 480, "");
  ClickLoop reference("", kReferenceSource, 480, "");
  auto render = [](ClickLoop& loop) {
    return [&loop](float* out, std::int64_t frames) {
      std::fill_n(out, frames, 0.0F);
      if (loop.takeClick()) std::fill_n(out, std::min<std::int64_t>(frames, 16), 0.9F);
    };
  };
  auto output = platform->openOutput(*device, 480, render(subject));
  auto referenceOutput = platform->openOutput(*referenceDevice, 480, render(reference));
  if (!output || !(*output)->start() || !referenceOutput || !(*referenceOutput)->start())
    return std::printf("FAILED: the outputs did not start\n"), 1;
  // The graph picks its quantum (a power of two) from the 480 frames asked for.
  if (!subject.ready(60s, false) || !reference.ready(60s, false)) {
    std::printf("FAILED: the platform's clicks never came round: subject: %s; reference: %s\n",
                subject.describe().c_str(), reference.describe().c_str());
    return 1;
  }
  SideBySide latency;
  std::uint32_t quantum = 0;
  for (int round = 0; round < o.rounds; ++round) {
    std::vector<ClickLoop::Click> s;
    std::vector<ClickLoop::Click> r;
    for (int i = 0; i < o.clicks; ++i) {
      if (!clickPair(subject, reference, (i + round) % 2 == 0, s, r))
        return missed("platform", subject, reference);
    }
    latency.add(quor::bench::medianOf(latencies(s)), quor::bench::medianOf(latencies(r)));
    quantum = s.back().quantum;
  }
  (*output)->stop();
  (*referenceOutput)->stop();
  quor::bench::printRow("platform, write->recorder ms", latency);
  printLost(subject, reference);
  std::printf("%-28s (480-frame blocks asked for; the graph ran %u)\n", "", quantum);
  std::printf("%-28s subject - reference, ms: %s\n", "",
              quor::bench::format(latency.difference()).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The platform's notification queue runs a Qt event loop.
  QCoreApplication application(argc, argv);
  const Options o = parse(argc, argv);
  if (!loadModules()) {
    std::printf("FAILED: the modules did not load\n");
    return 1;
  }
  std::printf(
      "virtual microphone (subject) beside PipeWire's module-loopback in the same private daemon\n"
      "(reference); %d rounds of %d interleaved clicks each; min / median / max over the rounds\n",
      o.rounds, o.clicks);
  int failures = 0;
  if (o.part.empty() || o.part == "streams") {
    for (const std::uint32_t quantum : {256U, 1024U}) failures += measureStreams(o, quantum);
  }
  if (o.part.empty() || o.part == "platform") failures += measurePlatform(o);
  return failures == 0 ? 0 : 1;
}
