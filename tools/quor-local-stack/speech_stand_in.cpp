/*
 * Runs one speech stream as a state machine that goes from awaiting the start message to streaming
 * to ended. SpeechSession takes each received message and returns the steps for the server to
 * carry out, so it never writes to the connection itself. start() has to succeed before any audio
 * counts, since it sets the byte rate that turns received bytes into the milliseconds passed to
 * advance(). A refusal and the end of audio both lead to the ended state. SpeechStandIn installs
 * such a session as the responder of its server.
 */
#include "tools/quor-local-stack/speech_stand_in.h"

#include <nlohmann/json.hpp>

namespace quor::stack {

namespace {

test::SpeechTestServer::Options serverOptions(std::uint16_t port) {
  test::SpeechTestServer::Options options;
  options.port = port;
  options.keepAudio = false;
  return options;
}

// An object's text member, empty when it has none of that type.
std::string text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Empty when the start message asks for a stream this service can give.
std::string startProblem(const nlohmann::json& start) {
  if (text(start, "audio_format") != "pcm_s16le") return "audio_format must be pcm_s16le";
  const auto rate = start.find("sample_rate");
  // The type is tested before the value is read, because get() throws on a wrong type. Both limits
  // are themselves accepted.
  if (rate == start.end() || !rate->is_number_integer() || rate->get<std::int64_t>() < 8000 ||
      rate->get<std::int64_t>() > 48000) {
    return "sample_rate must be an integer from 8000 to 48000";
  }
  const auto channels = start.find("num_channels");
  if (channels == start.end() || !channels->is_number_integer() ||
      channels->get<std::int64_t>() < 1 || channels->get<std::int64_t>() > 2) {
    return "num_channels must be 1 or 2";
  }
  const auto model = start.find("model");
  if (model == start.end() || !model->is_string() || model->get<std::string>().empty()) {
    return "model is required";
  }
  const auto translation = start.find("translation");
  if (translation != start.end()) {
    if (!translation->is_object()) return "translation must be an object";
    const std::string type = text(*translation, "type");
    if (type == "one_way") {
      // A missing member and one that is not a string both read as empty, so they get the same
      // message.
      if (text(*translation, "target_language").empty()) {
        return "translation.target_language is required";
      }
    } else if (type == "two_way") {
      const std::string a = text(*translation, "language_a");
      const std::string b = text(*translation, "language_b");
      if (a.empty() || b.empty() || a == b) {
        return "translation.language_a and language_b must be two languages";
      }
    } else {
      return "translation.type must be one_way or two_way";
    }
  }
  return {};
}

// What the (checked) start message asks to have translated.
TranslationRequest translationOf(const nlohmann::json& start) {
  TranslationRequest request;
  const auto translation = start.find("translation");
  if (translation == start.end()) return request;
  // Relies on startProblem() having run: by then a type other than one_way can only be two_way.
  if (text(*translation, "type") == "one_way") {
    request.type = TranslationRequest::Type::oneWay;
    request.target = text(*translation, "target_language");
  } else {
    request.type = TranslationRequest::Type::twoWay;
    request.languageA = text(*translation, "language_a");
    request.languageB = text(*translation, "language_b");
  }
  return request;
}

}  // namespace

SpeechSession::SpeechSession(std::shared_ptr<TicketBook> tickets, RecordedConversation conversation,
                             Note note)
    : tickets_(std::move(tickets)),
      conversation_(std::move(conversation)),
      note_(std::move(note)) {}

// Divides the running byte total instead of adding up rounded times, so no fractions are lost
// between messages. At 16000 Hz mono, which is 32000 bytes a second, 48000 bytes make 1500 ms.
std::int64_t SpeechSession::audioMs() const { return audioBytes_ * 1000 / bytesPerSecond_; }

std::vector<test::ServerStep> SpeechSession::operator()(const test::ReceivedMessage& message) {
  switch (state_) {
    case State::ended:
      // Whatever arrives after a refusal or the end of audio gets no answer, so the closing steps
      // are given once.
      return {};
    case State::awaitingStart:
      if (message.binary) return refuse("the first message must be the start message");
      return start(message.data);
    case State::streaming:
      break;
  }
  // Comes before the test for empty data, so an empty binary message is zero bytes of audio and
  // does not end the stream.
  if (message.binary) {
    audioBytes_ += static_cast<std::int64_t>(message.data.size());
    return frames(conversation_.advance(audioMs()));
  }
  if (message.data.empty()) {
    state_ = State::ended;
    if (note_) note_("stream finished after " + std::to_string(audioMs()) + " ms of audio");
    // The close is added last, after the finalized tokens and the finished frame, so that the
    // client is sent both before the connection ends.
    std::vector<test::ServerStep> steps = frames(conversation_.finish());
    steps.emplace_back(test::step::Close{1000, {}});
    return steps;
  }
  const auto control = nlohmann::json::parse(message.data, nullptr, false);
  // Malformed JSON, a value that is not an object and a missing type all end up as an empty type,
  // which is refused below and ends the stream.
  const std::string type = control.is_object() ? text(control, "type") : std::string();
  if (type == "finalize") return frames(conversation_.finalize());
  if (type == "keepalive") return {};
  return refuse("unknown control message");
}

std::vector<test::ServerStep> SpeechSession::start(const std::string& text) {
  const auto start = nlohmann::json::parse(text, nullptr, false);
  if (!start.is_object()) return refuse("the start message is not a JSON object");
  const auto key = start.find("api_key");
  // The ticket comes before the other settings, so a start message wrong in both gets the ticket's
  // close code. Unlike refuse(), this path sends no error frame.
  if (key == start.end() || !key->is_string() || !tickets_->redeem(key->get<std::string>())) {
    state_ = State::ended;
    if (note_) note_("stream refused: invalid ticket");
    return {test::step::Close{kInvalidTicketClose, "invalid ticket"}};
  }
  if (const std::string problem = startProblem(start); !problem.empty()) return refuse(problem);
  // startProblem() has checked that both members exist and are in range, so the result is never
  // zero and audioMs() can divide by it. With two bytes per sample, 48000 Hz in two channels gives
  // 192000.
  bytesPerSecond_ =
      2 * start["sample_rate"].get<std::int64_t>() * start["num_channels"].get<std::int64_t>();
  const TranslationRequest translation = translationOf(start);
  // Set even when the type is none: that request drops the recorded translations, whereas having
  // no request at all would let them through.
  conversation_.setTranslation(translation);
  state_ = State::streaming;
  if (note_) {
    switch (translation.type) {
      case TranslationRequest::Type::none:
        note_("stream started, no translation");
        break;
      case TranslationRequest::Type::oneWay:
        note_("stream started, translating into " + translation.target);
        break;
      case TranslationRequest::Type::twoWay:
        note_("stream started, translating between " + translation.languageA + " and " +
              translation.languageB);
        break;
    }
  }
  return {};
}

// Ends the stream from any state, with the error frame ahead of the close so the client can read
// the reason.
std::vector<test::ServerStep> SpeechSession::refuse(const std::string& message) {
  state_ = State::ended;
  if (note_) note_("stream refused: " + message);
  return {test::step::SendText{test::errorFrame(kBadRequestError, "invalid_request", message)},
          test::step::Close{1000, {}}};
}

std::vector<test::ServerStep> SpeechSession::frames(std::vector<std::string> texts) {
  std::vector<test::ServerStep> steps;
  for (auto& text : texts) steps.emplace_back(test::step::SendText{std::move(text)});
  return steps;
}

SpeechStandIn::SpeechStandIn(std::shared_ptr<TicketBook> tickets, RecordedConversation conversation,
                             std::uint16_t port, SpeechSession::Note note)
    : server_(serverOptions(port)) {
  test::ConnectionScript script;
  // Copies of this session share one ticket book through the pointer, but each has its own state,
  // byte count and place in the recording.
  script.respond = SpeechSession(std::move(tickets), std::move(conversation), std::move(note));
  server_.setScript(std::move(script));
}

}  // namespace quor::stack
