// Echo cancelling through the running capture, on cases drawn from seeds: far ends of several
// kinds (speech in several languages and voices, music held and with percussion, speech over
// music, noise bursts), two families of rooms, late far ends, echo paths that change mid-session,
// microphones with their own clocks (44.1 or 48 kHz, up to 150 ppm off, blocks of 256-1024 frames
// with jitter). Every case runs the capture's tuning and the library's default configuration on
// the same signals, judged on the 16 kHz chunks. One seed set is for tuning; the other one must
// not be looked at while tuning.
//
// The quick subset runs by default; pass --full for both whole seed sets, --cases=N for the first N
// of each, --tuning=NAME[+field=value...] to run a candidate configuration in place of the
// capture's one (names in namedTuning, fields in tuningFields), --also=NAME,NAME... for more of
// them judged on the same cases (a summary line each), --dump=SEED to print how the judge
// sees each chunk of that case, --no-stock to leave out the library's default configuration,
// --workers=N for the cases run at once (3 unless told).

#include <benchmark/benchmark.h>

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "QuorAudio/aec-bridge/echo_canceller.h"
#include "bench/audio-echo/echo_room.h"
#include "bench/audio-echo/live_run.h"
#include "bench/audio-echo/sweep_signals.h"

namespace quor::echobench {
namespace {

constexpr double kFarLevelDb = -20;
constexpr double kNearLevelDb = -26;
constexpr double kNoiseDb = -80;
constexpr double kSettleSeconds = 5;
constexpr double kChangeSeconds = 5;  // judged apart after an echo path change
constexpr std::size_t kChunk = 1600;
constexpr double kOutRate = 16000;
constexpr unsigned kTuningSeeds = 1;
constexpr unsigned kHeldOutSeeds = 1001;
constexpr unsigned kFullCases = 40;
constexpr unsigned kQuickCases = 4;

bool fullSweep = false;
bool skipStock = false;
int workers = 3;
unsigned caseCount = 0;  // 0: as the sweep says
std::string candidate = "capture";
std::vector<std::string> alsoRun;  // more candidates judged on the same cases
unsigned dumpSeed = 0;             // prints the judge's view of each chunk of this case

// Configurations tried against the capture's one; the sweep runs the one named by --tuning=.
std::optional<Aec3Tuning> namedTuning(const std::string& name) {
  if (name == "capture") return EchoCanceller::captureTuning();
  if (name == "stock") return std::nullopt;
  // The tuning before this one, kinder to the near end in double talk.
  Aec3Tuning doubleTalk;
  doubleTalk.delayFilters = 4;
  doubleTalk.delaySelectionInitial = 4;
  doubleTalk.delaySelectionConverged = 5;
  doubleTalk.delayEstimateSmoothing = .85f;
  doubleTalk.detectPreEcho = true;
  doubleTalk.delayHeadroomSamples = 192;
  doubleTalk.erleMaxLow = 16.f;
  doubleTalk.erleMaxHigh = 4.f;
  doubleTalk.nearendReverbDecay = .5f;
  doubleTalk.dominantNearendEnrThreshold = .36f;
  doubleTalk.dominantNearendTriggerBlocks = 8;
  doubleTalk.nearendMaskLow = {2.f, 3.f, {}};
  doubleTalk.nearendMaskHigh = {.3f, .6f, {}};
  if (name == "double_talk") return doubleTalk;
  // That one with long linear filters and a 25-block delay hold.
  Aec3Tuning longFilters = doubleTalk;
  longFilters.delayHysteresisBlocks = 25;
  longFilters.refinedBlocks = 53;
  longFilters.coarseBlocks = 43;
  longFilters.refinedInitialBlocks = 40;
  longFilters.coarseInitialBlocks = 40;
  if (name == "long_filters_hold") return longFilters;
  Aec3Tuning longNoHold = longFilters;
  longNoHold.delayHysteresisBlocks.reset();
  if (name == "long_filters") return longNoHold;
  Aec3Tuning mediumFilters = doubleTalk;
  mediumFilters.refinedBlocks = 24;
  mediumFilters.coarseBlocks = 20;
  mediumFilters.refinedInitialBlocks = 20;
  mediumFilters.coarseInitialBlocks = 20;
  if (name == "medium_filters") return mediumFilters;
  // Only the suppressor's double-talk settings on the library's delay estimation.
  Aec3Tuning suppressor;
  suppressor.erleMaxLow = doubleTalk.erleMaxLow;
  suppressor.erleMaxHigh = doubleTalk.erleMaxHigh;
  suppressor.nearendReverbDecay = doubleTalk.nearendReverbDecay;
  suppressor.dominantNearendEnrThreshold = doubleTalk.dominantNearendEnrThreshold;
  suppressor.dominantNearendTriggerBlocks = doubleTalk.dominantNearendTriggerBlocks;
  suppressor.nearendMaskLow = doubleTalk.nearendMaskLow;
  suppressor.nearendMaskHigh = doubleTalk.nearendMaskHigh;
  if (name == "suppressor") return suppressor;
  Aec3Tuning masks;
  masks.dominantNearendEnrThreshold = doubleTalk.dominantNearendEnrThreshold;
  masks.dominantNearendTriggerBlocks = doubleTalk.dominantNearendTriggerBlocks;
  masks.nearendMaskLow = doubleTalk.nearendMaskLow;
  masks.nearendMaskHigh = doubleTalk.nearendMaskHigh;
  if (name == "masks") return masks;
  std::fprintf(stderr, "echo sweep: no tuning %s\n", name.c_str());
  std::abort();
}

template <class T>
std::function<void(Aec3Tuning&, double)> setter(std::optional<T> Aec3Tuning::*field) {
  return [field](Aec3Tuning& t, double v) {
    if constexpr (std::is_same_v<T, bool>) {
      t.*field = v != 0;
    } else {
      t.*field = static_cast<T>(v);
    }
  };
}

// Changes named after the tuning's fields, for a search over configurations.
const std::map<std::string, std::function<void(Aec3Tuning&, double)>>& tuningFields() {
  static const std::map<std::string, std::function<void(Aec3Tuning&, double)>> fields = {
      {"excessRenderIntervalBlocks", setter(&Aec3Tuning::excessRenderIntervalBlocks)},
      {"maxExcessRenderBlocks", setter(&Aec3Tuning::maxExcessRenderBlocks)},
      {"delayDefaultBlocks", setter(&Aec3Tuning::delayDefaultBlocks)},
      {"delayFilters", setter(&Aec3Tuning::delayFilters)},
      {"delayHysteresisBlocks", setter(&Aec3Tuning::delayHysteresisBlocks)},
      {"delaySelectionInitial", setter(&Aec3Tuning::delaySelectionInitial)},
      {"delaySelectionConverged", setter(&Aec3Tuning::delaySelectionConverged)},
      {"delayHeadroomSamples", setter(&Aec3Tuning::delayHeadroomSamples)},
      {"refinedBlocks", setter(&Aec3Tuning::refinedBlocks)},
      {"coarseBlocks", setter(&Aec3Tuning::coarseBlocks)},
      {"refinedInitialBlocks", setter(&Aec3Tuning::refinedInitialBlocks)},
      {"coarseInitialBlocks", setter(&Aec3Tuning::coarseInitialBlocks)},
      {"configChangeBlocks", setter(&Aec3Tuning::configChangeBlocks)},
      {"coarseResetHangoverBlocks", setter(&Aec3Tuning::coarseResetHangoverBlocks)},
      {"erleSections", setter(&Aec3Tuning::erleSections)},
      {"renderPreWindow", setter(&Aec3Tuning::renderPreWindow)},
      {"renderPostWindow", setter(&Aec3Tuning::renderPostWindow)},
      {"dominantNearendTriggerBlocks", setter(&Aec3Tuning::dominantNearendTriggerBlocks)},
      {"dominantNearendHoldBlocks", setter(&Aec3Tuning::dominantNearendHoldBlocks)},
      {"nearendAverageBlocks", setter(&Aec3Tuning::nearendAverageBlocks)},
      {"delayEstimateSmoothing", setter(&Aec3Tuning::delayEstimateSmoothing)},
      {"delaySmoothingFound", setter(&Aec3Tuning::delaySmoothingFound)},
      {"delayCandidateThreshold", setter(&Aec3Tuning::delayCandidateThreshold)},
      {"refinedLeakageConverged", setter(&Aec3Tuning::refinedLeakageConverged)},
      {"refinedLeakageDiverged", setter(&Aec3Tuning::refinedLeakageDiverged)},
      {"refinedErrorFloor", setter(&Aec3Tuning::refinedErrorFloor)},
      {"coarseRate", setter(&Aec3Tuning::coarseRate)},
      {"coarseInitialRate", setter(&Aec3Tuning::coarseInitialRate)},
      {"initialStateSeconds", setter(&Aec3Tuning::initialStateSeconds)},
      {"erleMaxLow", setter(&Aec3Tuning::erleMaxLow)},
      {"erleMaxHigh", setter(&Aec3Tuning::erleMaxHigh)},
      {"erleMin", setter(&Aec3Tuning::erleMin)},
      {"nearendReverbDecay", setter(&Aec3Tuning::nearendReverbDecay)},
      {"defaultReverbDecay", setter(&Aec3Tuning::defaultReverbDecay)},
      {"defaultEchoGain", setter(&Aec3Tuning::defaultEchoGain)},
      {"lowRenderLimit", setter(&Aec3Tuning::lowRenderLimit)},
      {"normalRenderLimit", setter(&Aec3Tuning::normalRenderLimit)},
      {"audibilityFloorPower", setter(&Aec3Tuning::audibilityFloorPower)},
      {"audibilityThresholdLow", setter(&Aec3Tuning::audibilityThresholdLow)},
      {"audibilityThresholdMid", setter(&Aec3Tuning::audibilityThresholdMid)},
      {"audibilityThresholdHigh", setter(&Aec3Tuning::audibilityThresholdHigh)},
      {"activeRenderLimit", setter(&Aec3Tuning::activeRenderLimit)},
      {"poorExcitationRenderLimit", setter(&Aec3Tuning::poorExcitationRenderLimit)},
      {"dominantNearendEnrThreshold", setter(&Aec3Tuning::dominantNearendEnrThreshold)},
      {"dominantNearendExitThreshold", setter(&Aec3Tuning::dominantNearendExitThreshold)},
      {"dominantNearendSnrThreshold", setter(&Aec3Tuning::dominantNearendSnrThreshold)},
      {"normalMaxIncrease", setter(&Aec3Tuning::normalMaxIncrease)},
      {"normalMaxDecreaseLow", setter(&Aec3Tuning::normalMaxDecreaseLow)},
      {"nearendMaxIncrease", setter(&Aec3Tuning::nearendMaxIncrease)},
      {"nearendMaxDecreaseLow", setter(&Aec3Tuning::nearendMaxDecreaseLow)},
      {"highBandsEnrThreshold", setter(&Aec3Tuning::highBandsEnrThreshold)},
      {"highBandsMaxGainDuringEcho", setter(&Aec3Tuning::highBandsMaxGainDuringEcho)},
      {"floorFirstIncrease", setter(&Aec3Tuning::floorFirstIncrease)},
      {"detectPreEcho", setter(&Aec3Tuning::detectPreEcho)},
      {"conservativeInitialPhase", setter(&Aec3Tuning::conservativeInitialPhase)},
      {"coarseOutputUsage", setter(&Aec3Tuning::coarseOutputUsage)},
      {"highPassEchoReference", setter(&Aec3Tuning::highPassEchoReference)},
      {"erleOnsetDetection", setter(&Aec3Tuning::erleOnsetDetection)},
      {"echoCanSaturate", setter(&Aec3Tuning::echoCanSaturate)},
      {"boundedErl", setter(&Aec3Tuning::boundedErl)},
      {"erleOnsetCompensationNearend", setter(&Aec3Tuning::erleOnsetCompensationNearend)},
      {"conservativeTail", setter(&Aec3Tuning::conservativeTail)},
      {"useStationarity", setter(&Aec3Tuning::useStationarity)},
      {"useStationarityAtInit", setter(&Aec3Tuning::useStationarityAtInit)},
      {"hasClockDrift", setter(&Aec3Tuning::hasClockDrift)},
      {"linearAndStableEchoPath", setter(&Aec3Tuning::linearAndStableEchoPath)},
      {"modelReverbNonlinear", setter(&Aec3Tuning::modelReverbNonlinear)},
      {"dominantNearendInitialPhase", setter(&Aec3Tuning::dominantNearendInitialPhase)},
      {"dominantNearendUnboundedEcho", setter(&Aec3Tuning::dominantNearendUnboundedEcho)},
      {"subbandNearendDetection", setter(&Aec3Tuning::subbandNearendDetection)},
      {"conservativeHfSuppression", setter(&Aec3Tuning::conservativeHfSuppression)},
      {"nearendMaskLow.enrTransparent",
       [](Aec3Tuning& t, double v) { t.nearendMaskLow.enrTransparent = static_cast<float>(v); }},
      {"nearendMaskLow.enrSuppress",
       [](Aec3Tuning& t, double v) { t.nearendMaskLow.enrSuppress = static_cast<float>(v); }},
      {"nearendMaskLow.emrTransparent",
       [](Aec3Tuning& t, double v) { t.nearendMaskLow.emrTransparent = static_cast<float>(v); }},
      {"nearendMaskHigh.enrTransparent",
       [](Aec3Tuning& t, double v) { t.nearendMaskHigh.enrTransparent = static_cast<float>(v); }},
      {"nearendMaskHigh.enrSuppress",
       [](Aec3Tuning& t, double v) { t.nearendMaskHigh.enrSuppress = static_cast<float>(v); }},
      {"nearendMaskHigh.emrTransparent",
       [](Aec3Tuning& t, double v) { t.nearendMaskHigh.emrTransparent = static_cast<float>(v); }},
      {"normalMaskLow.enrTransparent",
       [](Aec3Tuning& t, double v) { t.normalMaskLow.enrTransparent = static_cast<float>(v); }},
      {"normalMaskLow.enrSuppress",
       [](Aec3Tuning& t, double v) { t.normalMaskLow.enrSuppress = static_cast<float>(v); }},
      {"normalMaskLow.emrTransparent",
       [](Aec3Tuning& t, double v) { t.normalMaskLow.emrTransparent = static_cast<float>(v); }},
      {"normalMaskHigh.enrTransparent",
       [](Aec3Tuning& t, double v) { t.normalMaskHigh.enrTransparent = static_cast<float>(v); }},
      {"normalMaskHigh.enrSuppress",
       [](Aec3Tuning& t, double v) { t.normalMaskHigh.enrSuppress = static_cast<float>(v); }},
      {"normalMaskHigh.emrTransparent",
       [](Aec3Tuning& t, double v) { t.normalMaskHigh.emrTransparent = static_cast<float>(v); }},
  };
  return fields;
}

// NAME[+field=value...]: a named configuration with changes; "default" is the library's default
// configuration passed as a tuning, so changes can start from it.
std::optional<Aec3Tuning> candidateTuning(const std::string& candidate) {
  const auto plus = candidate.find('+');
  const std::string base = candidate.substr(0, plus);
  std::optional<Aec3Tuning> t = base == "default" ? std::optional(Aec3Tuning{}) : namedTuning(base);
  if (plus == std::string::npos) return t;
  if (!t) t = Aec3Tuning{};
  std::size_t at = plus + 1;
  while (at <= candidate.size()) {
    auto end = candidate.find('+', at);
    if (end == std::string::npos) end = candidate.size();
    const auto change = candidate.substr(at, end - at);
    const auto eq = change.find('=');
    const auto field = tuningFields().find(change.substr(0, eq));
    if (eq == std::string::npos || field == tuningFields().end()) {
      std::fprintf(stderr, "echo sweep: no tuning field in %s\n", change.c_str());
      std::abort();
    }
    field->second(*t, std::atof(change.c_str() + eq + 1));
    at = end + 1;
  }
  return t;
}

enum class FarKind { speech, music, percussion, speechOverMusic, noise };
const char* nameOf(FarKind k) {
  switch (k) {
    case FarKind::speech:
      return "speech";
    case FarKind::music:
      return "music";
    case FarKind::percussion:
      return "music+drums";
    case FarKind::speechOverMusic:
      return "speech/music";
    case FarKind::noise:
      return "noise";
  }
  return "?";
}

struct Voice {
  const char* name;
  std::vector<std::string> text;
};

const std::vector<Voice>& farVoices() {
  static const std::vector<Voice> v = {
      {"en-us+m3",
       {"Good morning everyone, thank you for joining the call today.",
        "Let us go over the numbers from the last quarter before we start.",
        "The shipment left the warehouse on Monday and should arrive on Friday."}},
      {"de+m2",
       {"Guten Morgen zusammen, danke, dass ihr heute dabei seid.",
        "Die Lieferung ist am Montag losgefahren und kommt am Freitag an.",
        "Wenn es Fragen zum Zeitplan gibt, stellt sie bitte jetzt."}},
      {"fr+f2",
       {"Bonjour à tous, merci d'être venus aujourd'hui.",
        "Nous avons déplacé la réunion à la semaine prochaine.",
        "Le nouveau bureau ouvre en mars et l'ancien ferme en juin."}},
      {"es+m1",
       {"Buenos días a todos, gracias por estar en la llamada.",
        "El envío salió del almacén el lunes y llegará el viernes.",
        "Si alguien tiene preguntas sobre el calendario, que las haga ahora."}},
      {"it+f3",
       {"Buongiorno a tutti, grazie per essere qui oggi.",
        "Abbiamo spostato la revisione alla settimana prossima.",
        "Il nuovo ufficio apre a marzo e quello vecchio chiude a giugno."}},
      {"pt-br+m4",
       {"Bom dia a todos, obrigado por participarem da chamada.",
        "A entrega saiu do depósito na segunda e chega na sexta.",
        "Se alguém tiver perguntas sobre o cronograma, fale agora."}},
  };
  return v;
}

const std::vector<Voice>& nearVoices() {
  static const std::vector<Voice> v = {
      {"en+f3",
       {"Sorry, could you repeat the last part about the delivery date?",
        "I think the budget for the second half still needs a decision.",
        "Yes, that works for me, let us talk again on Thursday afternoon."}},
      {"nl+m1",
       {"Sorry, kun je het laatste deel over de leverdatum herhalen?",
        "Mijn team kan het testen overnemen als dat helpt."}},
      {"sv+f2",
       {"Förlåt, kan du upprepa det sista om leveransdatumet?",
        "Ja, det fungerar för mig, vi hörs igen på torsdag."}},
      {"pl+m3",
       {"Przepraszam, czy możesz powtórzyć ostatnią część o terminie dostawy?",
        "Mój zespół może przejąć testowanie, jeśli to pomoże."}},
  };
  return v;
}

const std::vector<float>& speech(const Voice& voice, double levelDb) {
  static std::mutex lock;
  static std::map<std::string, std::vector<float>> made;
  std::lock_guard hold(lock);
  auto& s = made[voice.name];
  if (s.empty()) s = speak(voice.name, voice.text, levelDb);
  return s;
}

struct Case {
  unsigned seed = 0;
  FarKind kind = FarKind::speech;
  bool loudspeakerFamily = false;
  double delayMs = 0;
  double rt60Ms = 0;
  double echoOverNearDb = 0;
  bool lateFar = false;
  bool pathChange = false;
  MicrophoneDevice mic;
  std::size_t farVoice = 0;
  std::size_t nearVoice = 0;
};

Case drawCase(unsigned seed) {
  std::mt19937 r(seed * 7919u + 17u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Case c;
  c.seed = seed;
  const double k = unit(r);
  c.kind = k < 0.45   ? FarKind::speech
           : k < 0.6  ? FarKind::music
           : k < 0.72 ? FarKind::percussion
           : k < 0.87 ? FarKind::speechOverMusic
                      : FarKind::noise;
  c.loudspeakerFamily = unit(r) < 0.5;
  c.delayMs = 30 + 170 * unit(r);
  c.rt60Ms = 100 + 500 * unit(r);
  c.echoOverNearDb = unit(r) < 0.3 ? 10 : 0;
  c.lateFar = unit(r) < 0.25;
  c.pathChange = unit(r) < 0.3;
  constexpr double kDrifts[] = {0, 0, 20, -20, 40, -60, 60, 100, -100, 150, -150};
  c.mic.driftPpm = kDrifts[r() % std::size(kDrifts)];
  constexpr std::int64_t kBlocks[] = {256, 480, 512, 1024};
  c.mic.blockFrames = kBlocks[r() % std::size(kBlocks)];
  c.mic.jitter = std::chrono::microseconds(static_cast<std::int64_t>(3000 * unit(r)));
  c.mic.sampleRate = unit(r) < 0.3 ? 44100 : 48000;
  c.farVoice = r() % farVoices().size();
  c.nearVoice = r() % nearVoices().size();
  return c;
}

enum class Talk { far, near, both };
struct Stretch {
  Talk talk;
  double seconds;
};

struct Signals {
  std::vector<float> far;   // 48 kHz, what the speakers play and the tap hears
  std::vector<float> mic;   // in the microphone's frames
  std::vector<float> echo;  // 16 kHz references, in the microphone's time
  std::vector<float> near;
  std::vector<float> micNear;  // the near end alone, in the microphone's frames
  double farStart = 0;         // seconds
  double changeAt = -1;        // seconds, or -1
};

Signals build(const Case& c) {
  std::vector<Stretch> timeline;
  if (c.lateFar) timeline.push_back({Talk::near, 4});
  const double farStart = c.lateFar ? 4 : 0;
  for (const auto& st : std::initializer_list<Stretch>{
           {Talk::far, 8}, {Talk::near, 3}, {Talk::far, 4}, {Talk::both, 5}}) {
    timeline.push_back(st);
  }
  double changeAt = 0;
  for (const auto& s : timeline) changeAt += s.seconds;
  for (const auto& st :
       std::initializer_list<Stretch>{{Talk::far, 6}, {Talk::both, 4}, {Talk::near, 2}}) {
    timeline.push_back(st);
  }
  double seconds = 0;
  for (const auto& s : timeline) seconds += s.seconds;

  const auto& farSpeech = speech(farVoices()[c.farVoice], kFarLevelDb);
  const auto& nearSpeech = speech(nearVoices()[c.nearVoice], kNearLevelDb);
  std::vector<float> source;
  switch (c.kind) {
    case FarKind::speech:
      source = farSpeech;
      break;
    case FarKind::music:
      source = music(seconds, false, c.seed, kFarLevelDb);
      break;
    case FarKind::percussion:
      source = music(seconds, true, c.seed, kFarLevelDb);
      break;
    case FarKind::speechOverMusic: {
      source = music(seconds, false, c.seed, kFarLevelDb - 12);
      for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] += farSpeech[i % farSpeech.size()];
      }
      break;
    }
    case FarKind::noise:
      source = noiseBursts(seconds, c.seed, kFarLevelDb);
      break;
  }

  const auto length = static_cast<std::size_t>(std::ceil(seconds * kRate / kBlock)) * kBlock;
  Signals s;
  s.far.assign(length, 0.0f);
  std::vector<float> near48(length, 0.0f);
  std::size_t farCursor = 0, nearCursor = 0, at = 0;
  const auto lay = [](std::vector<float>& into, std::size_t from, std::size_t n,
                      const std::vector<float>& piece, std::size_t& cursor) {
    if (piece.empty()) return;
    for (std::size_t i = 0; i < n && from + i < into.size(); ++i) {
      const double edge = static_cast<double>(std::min({i, n - 1 - i, std::size_t{kBlock}})) /
                          static_cast<double>(kBlock);
      into[from + i] = static_cast<float>(static_cast<double>(piece[cursor]) * edge);
      cursor = (cursor + 1) % piece.size();
    }
  };
  for (const auto& st : timeline) {
    const auto n = static_cast<std::size_t>(std::lround(st.seconds * kRate));
    if (st.talk != Talk::near) lay(s.far, at, n, source, farCursor);
    if (st.talk != Talk::far) lay(near48, at, n, nearSpeech, nearCursor);
    at += n;
  }

  std::mt19937 r(c.seed * 31u + 5u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto room = [&](double delayMs, double rt60Ms) {
    if (c.loudspeakerFamily)
      return loudspeakerRoom(delayMs, rt60Ms, 100 + 200 * unit(r), static_cast<unsigned>(r()));
    return impulseResponse(Room{delayMs, rt60Ms, 0, static_cast<unsigned>(r())});
  };
  std::vector<float> echo48;
  if (c.pathChange) {
    const auto split = static_cast<std::size_t>(changeAt * kRate);
    std::vector<float> before(s.far), after(s.far);
    std::fill(before.begin() + static_cast<std::ptrdiff_t>(split), before.end(), 0.0f);
    std::fill(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(split), 0.0f);
    echo48 = convolve(before, room(c.delayMs, c.rt60Ms));
    const auto second = convolve(after, room(30 + 170 * unit(r), 100 + 500 * unit(r)));
    for (std::size_t i = 0; i < echo48.size(); ++i) echo48[i] += second[i];
    s.changeAt = changeAt;
  } else {
    echo48 = convolve(s.far, room(c.delayMs, c.rt60Ms));
  }
  const double gain =
      std::pow(10.0, (kNearLevelDb + c.echoOverNearDb - activeLevelDb(echo48)) / 20.0);
  for (auto& v : echo48) v = static_cast<float>(static_cast<double>(v) * gain);

  const auto micEcho = resampleDrifting(echo48, kRate, c.mic.sampleRate, c.mic.driftPpm);
  const auto micNear = resampleDrifting(near48, kRate, c.mic.sampleRate, c.mic.driftPpm);
  std::normal_distribution<double> noise(0.0, std::pow(10.0, kNoiseDb / 20.0));
  s.mic.resize(std::min(micEcho.size(), micNear.size()));
  for (std::size_t i = 0; i < s.mic.size(); ++i) {
    s.mic[i] = micEcho[i] + micNear[i] + static_cast<float>(noise(r));
  }
  s.echo = resampleDrifting(micEcho, c.mic.sampleRate, kOutRate, 0);
  s.near = resampleDrifting(micNear, c.mic.sampleRate, kOutRate, 0);
  s.micNear = micNear;
  s.farStart = farStart;
  return s;
}

struct Figures {
  double erleDb = 0;           // far end alone, after convergence, outside the change
  double worstSecondDb = 0;    // the worst one-second far-alone stretch of the same
  double changeSecond2Db = 0;  // far end alone in the second second after the path change
  double changeWorstDb = 0;    // worst second within 5 s of the change, from its second on
  double dtWithin = 0;         // share of double-talk chunks whose near end is within 6 dB
  double dtGainDb = 0;         // near end kept while both talk
  double nearOnlyDb = 0;       // near end kept while it talks alone
  std::size_t dtChunks = 0;
  std::size_t dtWithinChunks = 0;
};

double db(double ratio) { return 10 * std::log10(std::max(ratio, 1e-20)); }

// What the capture does to time does not hang on what it carries: the device clocks and blocks
// and the compensator's slips are the same for any signal. A probe of white noise in place of the
// microphone, with a far end too quiet to count as playing, gives the lag of every chunk.
// Estimating it from the processed near end itself locks onto a wrong peak when the first chunks
// it sees are suppressed, and then wanders wherever the near end is cut.
std::vector<std::int64_t> pathLags(const Case& c, const Signals& s) {
  std::mt19937 r(c.seed * 131u + 7u);
  std::normal_distribution<double> loud(0.0, 0.03), quiet(0.0, 3e-5);
  std::vector<float> probe(s.mic.size()), far(s.far.size());
  for (auto& v : probe) v = static_cast<float>(loud(r));
  for (auto& v : far) v = static_cast<float>(quiet(r));
  const auto out = captureChunks(c.mic, far, probe, std::nullopt);
  const auto reference = resampleDrifting(probe, c.mic.sampleRate, kOutRate, 0);
  const std::size_t chunks = std::min(out.size(), reference.size()) / kChunk;
  std::vector<std::int64_t> lags(chunks, -1);
  std::int64_t last = -1;
  for (std::size_t j = 1; j < chunks; ++j) {
    const std::size_t begin = j * kChunk;
    // Slips move the lag by a third of a sample per 10 ms at most.
    const std::int64_t from = last < 0 ? 0 : last - 8;
    const std::int64_t to = last < 0 ? static_cast<std::int64_t>(kChunk) : last + 8;
    double best = -1e300;
    for (std::int64_t lag = std::max<std::int64_t>(0, from); lag <= to; ++lag) {
      double x = 0, e = 0;
      for (std::size_t i = begin; i < begin + kChunk; ++i) {
        const double v = reference[i - static_cast<std::size_t>(lag)];
        x += double{out[i]} * v;
        e += v * v;
      }
      const double score = e > 0 ? x / std::sqrt(e) : 0;
      if (score > best) {
        best = score;
        last = lag;
      }
    }
    lags[j] = last;
  }
  if (chunks > 1) lags[0] = lags[1];
  return lags;
}

// The near end through the capture with the far end too quiet to count as playing.
std::vector<float> nearAlone(const Case& c, const Signals& s) {
  std::mt19937 r(c.seed * 131u + 7u);
  std::normal_distribution<double> quiet(0.0, 3e-5);
  std::vector<float> far(s.far.size());
  for (auto& v : far) v = static_cast<float>(quiet(r));
  return captureChunks(c.mic, far, s.micNear, std::nullopt);
}

Figures judge(const Signals& s, std::span<const float> out, std::span<const float> nearOut,
              const std::vector<std::int64_t>& lags, bool dump = false) {
  const std::size_t chunks = std::min(std::min(out.size(), s.near.size()) / kChunk, lags.size());
  const double farFloor = std::pow(10.0, -60 / 10.0) * kChunk;
  const double talkFloor = std::pow(10.0, -50 / 10.0) * kChunk;
  const double silentCeiling = std::pow(10.0, -90 / 10.0) * kChunk;
  const auto energy = [&](std::span<const float> v, std::size_t begin) {
    double e = 0;
    for (std::size_t i = begin; i < begin + kChunk && i < v.size(); ++i)
      e += double{v[i]} * double{v[i]};
    return e;
  };
  // The near end is judged against itself through the same capture with no echo: what the path
  // does to it anyway (high-pass, band limit, the compensator's slips) is not the canceller's.
  const auto cross = [&](std::size_t begin) {
    double x = 0;
    for (std::size_t i = begin; i < begin + kChunk && i < nearOut.size(); ++i)
      x += double{out[i]} * double{nearOut[i]};
    return x;
  };
  Figures f;
  struct Far {
    double echo = 0, out = 0;
    double t = 0;
    bool judged = false;
  };
  std::vector<Far> farChunks(chunks);
  double farE = 0, farO = 0, dtN = 0, dtX = 0, noN = 0, noX = 0;
  for (std::size_t j = 0; j < chunks; ++j) {
    const std::size_t begin = j * kChunk;
    const auto lag = static_cast<std::size_t>(lags[j]);
    if (begin < lag) continue;
    const double t = static_cast<double>(begin - lag) / kOutRate;
    const double e = energy(s.echo, begin - lag);
    const double n = energy(s.near, begin - lag);
    const double passed = energy(nearOut, begin);
    double o = 0;
    for (std::size_t i = begin; i < begin + kChunk; ++i) o += double{out[i]} * double{out[i]};
    const bool converged = t >= s.farStart + kSettleSeconds;
    if (dump) {
      const double x = cross(begin);
      std::fprintf(stderr,
                   "chunk %4zu t %6.2f lag %5lld echo %6.1f near %6.1f out %6.1f kept %6.1f\n", j,
                   t, static_cast<long long>(lags[j]), db(e / kChunk), db(n / kChunk),
                   db(o / kChunk), x > 0 && passed > 0 ? 20 * std::log10(x / passed) : -99.0);
    }
    if (e > farFloor && n < silentCeiling) {
      farChunks[j] = {e, o, t, converged};
      const bool inChange = s.changeAt >= 0 && t >= s.changeAt && t < s.changeAt + kChangeSeconds;
      if (converged && !inChange) {
        farE += e;
        farO += o;
      }
    } else if (e > talkFloor && n > talkFloor && converged) {
      const double x = cross(begin);
      dtN += passed;
      dtX += x;
      f.dtChunks += 1;
      if (x > 0 && 20 * std::log10(x / passed) >= -6) f.dtWithinChunks += 1;
    } else if (e < silentCeiling && n > talkFloor) {
      noN += passed;
      noX += cross(begin);
    }
  }
  f.erleDb = db(farE / farO);
  // One-second stretches of ten far-alone chunks in a row.
  const auto worstIn = [&](double from, double to) {
    double worst = 1e9;
    for (std::size_t j = 0; j + 10 <= chunks; ++j) {
      double e = 0, o = 0;
      bool ok = true;
      for (std::size_t k = j; k < j + 10 && ok; ++k) {
        ok = farChunks[k].judged && farChunks[k].t >= from && farChunks[k].t < to;
        e += farChunks[k].echo;
        o += farChunks[k].out;
      }
      if (ok) worst = std::min(worst, db(e / o));
    }
    return worst;
  };
  if (s.changeAt >= 0) {
    f.worstSecondDb = std::min(worstIn(0, s.changeAt), worstIn(s.changeAt + kChangeSeconds, 1e9));
    f.changeWorstDb = worstIn(s.changeAt + 1, s.changeAt + kChangeSeconds);
    double e = 0, o = 0;
    for (const auto& c : farChunks) {
      if (c.judged && c.t >= s.changeAt + 1 && c.t < s.changeAt + 2) {
        e += c.echo;
        o += c.out;
      }
    }
    f.changeSecond2Db = db(e / o);
  } else {
    f.worstSecondDb = worstIn(0, 1e9);
  }
  f.dtWithin =
      f.dtChunks > 0 ? static_cast<double>(f.dtWithinChunks) / static_cast<double>(f.dtChunks) : 0;
  f.dtGainDb = 20 * std::log10(std::max(dtX / dtN, 1e-10));
  f.nearOnlyDb = 20 * std::log10(std::max(noX / noN, 1e-10));
  return f;
}

struct Result {
  Case c;
  Slips slips;
  Figures tuned;
  Figures stock;
  std::vector<Figures> also;
};

Result runCase(unsigned seed) {
  Result r;
  r.c = drawCase(seed);
  const auto s = build(r.c);
  const auto tapAlone =
      captureChunks(r.c.mic, s.far, std::vector<float>(s.mic.size(), 0.0f), std::nullopt);
  const auto tuned = microphoneInChunks(
      captureChunks(r.c.mic, s.far, s.mic, candidateTuning(candidate), &r.slips), tapAlone);
  const auto lags = pathLags(r.c, s);
  const auto nearOut = nearAlone(r.c, s);
  r.tuned = judge(s, tuned, nearOut, lags, seed == dumpSeed);
  if (!skipStock) {
    const auto stock =
        microphoneInChunks(captureChunks(r.c.mic, s.far, s.mic, std::nullopt), tapAlone);
    r.stock = judge(s, stock, nearOut, lags);
  }
  for (const auto& name : alsoRun) {
    const auto out =
        microphoneInChunks(captureChunks(r.c.mic, s.far, s.mic, candidateTuning(name)), tapAlone);
    r.also.push_back(judge(s, out, nearOut, lags));
  }
  return r;
}

std::vector<Result> runCases(unsigned firstSeed, unsigned count) {
  std::vector<Result> results(count);
  std::vector<std::future<void>> running;
  std::mutex next;
  unsigned taken = 0;
  for (int w = 0; w < workers; ++w) {
    running.push_back(std::async(std::launch::async, [&] {
      for (;;) {
        unsigned i;
        {
          std::lock_guard hold(next);
          if (taken == count) return;
          i = taken++;
        }
        results[i] = runCase(firstSeed + i);
      }
    }));
  }
  for (auto& w : running) w.get();
  return results;
}

void printCase(const Result& r) {
  const auto& c = r.c;
  std::fprintf(
      stderr,
      "seed %5u %-12s %s %3.0fms rt%3.0f +%2.0fdB %s%s %+4.0fppm %4lld/%4.1fms %5.0fHz"
      " | erle %5.1f/%5.1f worst %5.1f/%5.1f change2 %5.1f/%5.1f dt6 %4.2f/%4.2f dtgain "
      "%5.1f/%5.1f near %5.2f/%5.2f slips %lld/%lld\n",
      c.seed, nameOf(c.kind), c.loudspeakerFamily ? "spk" : "dif", c.delayMs, c.rt60Ms,
      c.echoOverNearDb, c.lateFar ? "late " : "", c.pathChange ? "change" : "", c.mic.driftPpm,
      static_cast<long long>(c.mic.blockFrames), static_cast<double>(c.mic.jitter.count()) / 1000.0,
      c.mic.sampleRate, r.tuned.erleDb, r.stock.erleDb, r.tuned.worstSecondDb,
      r.stock.worstSecondDb, c.pathChange ? r.tuned.changeSecond2Db : 0,
      c.pathChange ? r.stock.changeSecond2Db : 0, r.tuned.dtWithin, r.stock.dtWithin,
      r.tuned.dtGainDb, r.stock.dtGainDb, r.tuned.nearOnlyDb, r.stock.nearOnlyDb,
      static_cast<long long>(r.slips.corrections), static_cast<long long>(r.slips.resyncs));
}

bool isSpeech(FarKind k) { return k == FarKind::speech; }
bool isMusic(FarKind k) {
  return k == FarKind::music || k == FarKind::percussion || k == FarKind::speechOverMusic;
}

// The targets, over one seed set, for one configuration (stock: the library's default one).
struct Summary {
  double speechShare25 = 0;  // speech cases at 25 dB or more
  double speechWorstSecond = 1e9;
  // Worst (stock - tuned) over music cases, in ERLE: negative when every one beats the stock.
  double musicShortfallDb = -1e9;
  double speechWorstDb = 1e9;  // the lowest ERLE of a speech case
  double driftWorstDb = 1e9;   // drift up to 100 ppm either way, nonzero
  double changeSecond2Db = 1e9;
  double dtWithinEqual = 0;      // pooled over equal-level cases
  double dtGainLoudWorst = 1e9;  // echo 10 dB above the near end
  double nearOnlyWorst = 0;      // largest departure from 0 dB
};

// which: -1 the library's default configuration, 0 the candidate, k > 0 the k-th of alsoRun.
Summary summarise(const std::vector<Result>& results, int which) {
  Summary s;
  std::size_t speechCases = 0, speech25 = 0, dtChunks = 0, dtWithin = 0;
  for (const auto& r : results) {
    const auto& f = which < 0    ? r.stock
                    : which == 0 ? r.tuned
                                 : r.also[static_cast<std::size_t>(which - 1)];
    const auto& c = r.c;
    if (isSpeech(c.kind)) {
      speechCases += 1;
      if (f.erleDb >= 25) speech25 += 1;
      s.speechWorstDb = std::min(s.speechWorstDb, f.erleDb);
      s.speechWorstSecond = std::min(s.speechWorstSecond, f.worstSecondDb);
    }
    if (isMusic(c.kind))
      s.musicShortfallDb = std::max(s.musicShortfallDb, r.stock.erleDb - f.erleDb);
    if (c.mic.driftPpm != 0 && std::abs(c.mic.driftPpm) <= 100) {
      s.driftWorstDb = std::min(s.driftWorstDb, f.erleDb);
    }
    if (c.pathChange) s.changeSecond2Db = std::min(s.changeSecond2Db, f.changeSecond2Db);
    if (c.echoOverNearDb == 0) {
      dtChunks += f.dtChunks;
      dtWithin += f.dtWithinChunks;
    } else {
      s.dtGainLoudWorst = std::min(s.dtGainLoudWorst, f.dtGainDb);
    }
    s.nearOnlyWorst = std::max(s.nearOnlyWorst, std::abs(f.nearOnlyDb));
  }
  s.speechShare25 =
      speechCases ? static_cast<double>(speech25) / static_cast<double>(speechCases) : 0;
  s.dtWithinEqual = dtChunks ? static_cast<double>(dtWithin) / static_cast<double>(dtChunks) : 0;
  return s;
}

void report(benchmark::State& state, const std::vector<Result>& results, const char* setName) {
  for (const auto& r : results) printCase(r);
  for (const bool stock : {false, true}) {
    const auto s = summarise(results, stock ? -1 : 0);
    const std::string p = stock ? "stock_" : "";
    // A figure with no case behind it (no speech, drift or path change drawn) is left out.
    const auto put = [&](const std::string& name, double value) {
      if (value < 1e8) state.counters[p + name] = value;
    };
    put("speech_share25", s.speechShare25);
    put("speech_worst_s_dB", s.speechWorstSecond);
    if (!stock && s.musicShortfallDb > -1e8) put("music_below_stock_dB", s.musicShortfallDb);
    put("drift100_worst_dB", s.driftWorstDb);
    put("change_2nd_s_dB", s.changeSecond2Db);
    put("dt_equal_within6", s.dtWithinEqual);
    put("dt_loud_gain_dB", s.dtGainLoudWorst);
    state.counters[p + "near_only_dev_dB"] = s.nearOnlyWorst;
    std::fprintf(stderr,
                 "summary %s %s: speech25 %.2f (lowest %.1f) worst_s %.1f music_below %.1f "
                 "drift100 %.1f change2 %.1f dt_equal %.2f dt_loud %.1f near_dev %.2f\n",
                 stock ? "stock" : candidate.c_str(), setName, s.speechShare25, s.speechWorstDb,
                 s.speechWorstSecond, s.musicShortfallDb, s.driftWorstDb, s.changeSecond2Db,
                 s.dtWithinEqual, s.dtGainLoudWorst, s.nearOnlyWorst);
    if (skipStock) break;
  }
  for (std::size_t k = 0; k < alsoRun.size(); ++k) {
    const auto s = summarise(results, static_cast<int>(k + 1));
    std::fprintf(stderr,
                 "summary %s %s: speech25 %.2f (lowest %.1f) worst_s %.1f music_below %.1f "
                 "drift100 %.1f change2 %.1f dt_equal %.2f dt_loud %.1f near_dev %.2f\n",
                 alsoRun[k].c_str(), setName, s.speechShare25, s.speechWorstDb, s.speechWorstSecond,
                 s.musicShortfallDb, s.driftWorstDb, s.changeSecond2Db, s.dtWithinEqual,
                 s.dtGainLoudWorst, s.nearOnlyWorst);
  }
  const auto t = summarise(results, 0);
  const bool met = t.speechShare25 >= 0.95 && t.speechWorstSecond >= 15 &&
                   t.musicShortfallDb <= 0 && t.driftWorstDb >= 20 && t.changeSecond2Db >= 20 &&
                   t.dtWithinEqual >= 0.8 && t.dtGainLoudWorst >= -6 && t.nearOnlyWorst <= 1;
  if (!met) state.SetLabel("below target");
}

void EchoSweep(benchmark::State& state, unsigned firstSeed, unsigned count) {
  // Every voice up front and in one order: what espeak-ng makes of a voice depends on the voices
  // it spoke before, which the workers would otherwise shuffle.
  for (const auto& voice : farVoices()) {
    if (speech(voice, kFarLevelDb).empty()) {
      state.SkipWithError("espeak-ng cannot speak here");
      return;
    }
  }
  for (const auto& voice : nearVoices()) (void)speech(voice, kNearLevelDb);
  std::vector<Result> results;
  for (auto _ : state) results = runCases(firstSeed, count);
  report(state, results, firstSeed == kTuningSeeds ? "tuning" : "held_out");
}

// The least any capture could give a microphone of these blocks when the chunks follow the tap's
// 10 ms blocks: a reader of 480 frames every 10 ms, at its best phase against the device and
// started as early as it can without ever running dry, and the longest a sample then waits from
// its capture to its read. Jitter as the simulated devices have it (late by up to its amount).
double readerFloorMs(const MicrophoneDevice& device) {
  const double rate = device.sampleRate * (1.0 + device.driftPpm * 1e-6);
  const double blockMs = 1000.0 * static_cast<double>(device.blockFrames) / rate;
  const double perRead = 480.0 * device.sampleRate / 48000.0;  // microphone frames a read takes
  constexpr double kSpanMs = 20000;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> late(0.0,
                                              static_cast<double>(device.jitter.count()) / 1000.0);
  std::vector<double> arrivals;  // the time each block can first be read
  for (double t = blockMs; t < kSpanMs; t += blockMs) arrivals.push_back(t + late(random));
  for (std::size_t m = 1; m < arrivals.size(); ++m) {
    arrivals[m] = std::max(arrivals[m], arrivals[m - 1]);  // callbacks come in order
  }
  const auto delivered = [&](double t) {
    const auto at = std::upper_bound(arrivals.begin(), arrivals.end(), t) - arrivals.begin();
    return static_cast<double>(at) * static_cast<double>(device.blockFrames);
  };
  double best = 1e9;
  for (double phase = 0; phase < 10.0; phase += 0.05) {
    const auto reads = static_cast<std::int64_t>((kSpanMs - 100.0 - phase) / 10.0);
    // The earliest start: the read k (from 0) takes frames up to (k + 1) * perRead, and must find
    // them delivered at its tick.
    for (std::int64_t start = 0; start < reads / 2; ++start) {
      bool dry = false;
      double worst = 0;
      for (std::int64_t k = 0; start + k < reads && !dry; ++k) {
        const double t = phase + 10.0 * static_cast<double>(start + k);
        dry = delivered(t) < static_cast<double>(k + 1) * perRead;
        if (k > 100) worst = std::max(worst, t - static_cast<double>(k) * perRead * 1000.0 / rate);
      }
      if (!dry) {
        best = std::min(best, worst);
        break;
      }
    }
  }
  return best;
}

// How far the capture's canceller delays the microphone: an impulse with nothing playing.
double cancellerDelayMs() {
  auto canceller = EchoCanceller::create(EchoCanceller::captureTuning());
  if (!canceller) return -1;
  constexpr std::int64_t n = EchoCanceller::frameSamples;
  std::vector<float> silence(n, 0.0f), in(n, 0.0f), out(n, 0.0f);
  std::int64_t at = -1;
  float peak = 0;
  for (std::int64_t frame = 0; frame < 200; ++frame) {
    std::fill(in.begin(), in.end(), 0.0f);
    if (frame == 100) in[0] = 0.5f;
    (*canceller)->processReverse(silence.data(), n);
    (*canceller)->processCapture(in.data(), n, out.data(), n);
    for (std::int64_t i = 0; i < n; ++i) {
      if (frame >= 100 && std::abs(out[i]) > peak) {
        peak = std::abs(out[i]);
        at = (frame - 100) * n + i;
      }
    }
  }
  return at < 0 ? -1 : static_cast<double>(at) / 48.0;
}

// Clicks at microphones with real device buffers, one every 0.5 s plus 2.5 ms so that together
// they meet every phase of the chunk grid. Each must reach the chunk stream within one chunk, one
// device block and 15 ms.
void ClickLatency(benchmark::State& state, MicrophoneDevice device) {
  constexpr std::size_t kClicks = 40;
  const double rate = device.sampleRate;
  const auto spacing = static_cast<std::int64_t>(0.5025 * rate);
  const auto first = static_cast<std::int64_t>(2 * rate);
  std::vector<float> mic(static_cast<std::size_t>(first + (kClicks + 2) * spacing), 0.0f);
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 1e-4);
  for (auto& s : mic) s = static_cast<float>(noise(random));
  std::vector<std::int64_t> clicks;
  const auto width = static_cast<std::int64_t>(rate / 1000.0);
  for (std::size_t k = 0; k < kClicks; ++k) {
    const auto at = first + static_cast<std::int64_t>(k) * spacing;
    clicks.push_back(at);
    for (std::int64_t i = 0; i < width; ++i) {
      mic[static_cast<std::size_t>(at + i)] += i < width / 2 ? 0.5f : -0.5f;
    }
  }
  std::vector<double> latencies;
  Slips slips;
  for (auto _ : state) latencies = clickLatencies(device, mic, clicks, &slips);
  double worst = 0, best = 1e9;
  for (const double l : latencies) {
    if (l < 0) {
      state.SkipWithError("a click never reached the chunks");
      return;
    }
    worst = std::max(worst, l);
    best = std::min(best, l);
  }
  const double limit = 100.0 + 1000.0 * static_cast<double>(device.blockFrames) / rate + 15.0;
  state.counters["worst_ms"] = worst;
  state.counters["best_ms"] = best;
  state.counters["limit_ms"] = limit;
  // What no reader of the tap's blocks could beat, plus the canceller's own delay.
  const double canceller = cancellerDelayMs();
  state.counters["canceller_ms"] = canceller;
  state.counters["floor_ms"] = 100.0 + readerFloorMs(device) + canceller;
  state.counters["corrections"] = static_cast<double>(slips.corrections);
  state.counters["resyncs"] = static_cast<double>(slips.resyncs);
  if (worst > limit) state.SetLabel("below target");
}

}  // namespace
}  // namespace quor::echobench

int main(int argc, char** argv) {
  using namespace quor::echobench;
  // The capture logs each microphone start; hundreds of runs would bury the figures.
  QLoggingCategory::setFilterRules(QStringLiteral("io.quortech.translate.capture=false"));
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0) {
      fullSweep = true;
    } else if (std::strncmp(argv[i], "--workers=", 10) == 0) {
      workers = std::max(1, std::atoi(argv[i] + 10));
    } else if (std::strcmp(argv[i], "--no-stock") == 0) {
      skipStock = true;
    } else if (std::strncmp(argv[i], "--cases=", 8) == 0) {
      caseCount = static_cast<unsigned>(std::atoi(argv[i] + 8));
    } else if (std::strncmp(argv[i], "--dump=", 7) == 0) {
      dumpSeed = static_cast<unsigned>(std::atoi(argv[i] + 7));
    } else if (std::strncmp(argv[i], "--also=", 7) == 0) {
      std::string list = argv[i] + 7;
      for (std::size_t at = 0; at <= list.size();) {
        auto end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        if (end > at) alsoRun.push_back(list.substr(at, end - at));
        at = end + 1;
      }
    } else if (std::strncmp(argv[i], "--tuning=", 9) == 0) {
      candidate = argv[i] + 9;
    } else {
      args.push_back(argv[i]);
    }
  }
  const unsigned count = caseCount > 0 ? caseCount : fullSweep ? kFullCases : kQuickCases;
  for (const auto& [name, seed] : {std::pair{"EchoSweep/tuning_seeds", kTuningSeeds},
                                   std::pair{"EchoSweep/held_out_seeds", kHeldOutSeeds}}) {
    benchmark::RegisterBenchmark(
        name, [seed, count](benchmark::State& state) { EchoSweep(state, seed, count); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  struct Device {
    const char* name;
    MicrophoneDevice device;
  };
  for (const auto& [name, device] :
       {Device{"ClickLatency/48k_480", {48000, 0, 480, {}}},
        Device{"ClickLatency/48k_1024_jitter", {48000, 0, 1024, std::chrono::microseconds(3000)}},
        Device{"ClickLatency/44k1_512_60ppm", {44100, 60, 512, std::chrono::microseconds(1000)}}}) {
    benchmark::RegisterBenchmark(name,
                                 [device](benchmark::State& state) { ClickLatency(state, device); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
