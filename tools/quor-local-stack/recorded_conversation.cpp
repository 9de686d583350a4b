/*
 * Turns a JSON recording, one frame per line, into an endless, time-shifted sequence of token
 * frames. parse() gives each frame a due time; advance() hands out the frames whose due time plus
 * the current pass's offset has been reached, and give() filters and shifts copies of their
 * tokens. give() and finalize() work together through pending_: give() refills it with the tokens
 * of the latest frame that are not final, and finalize() empties it and records what give() must
 * leave out from then on.
 */
#include "tools/quor-local-stack/recorded_conversation.h"

#include <algorithm>
#include <utility>

namespace quor::stack {

namespace {

// The pause between the end of one pass and the start of the next: long enough for a client to
// take the pass's last line as finished even when no translation ends it.
constexpr std::int64_t kPassGapMs = 2000;

std::string frameText(nlohmann::json tokens, bool finished = false) {
  nlohmann::json frame{{"tokens", std::move(tokens)}};
  if (finished) frame["finished"] = true;
  return frame.dump();
}

// A token's text member, empty when it has none of that type.
std::string member(const nlohmann::json& token, const char* key) {
  const auto it = token.is_object() ? token.find(key) : token.end();
  return it != token.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Identifies a token without times as a JSON array of three strings, compared by value. A missing
// member counts as an empty string.
nlohmann::json untimedKey(const nlohmann::json& token) {
  return {member(token, "text"), member(token, "language"), member(token, "translation_status")};
}

}  // namespace

bool TranslationRequest::translates(const std::string& from, const std::string& into) const {
  switch (type) {
    case Type::none:
      return false;
    case Type::oneWay:
      // Speech already in the target language needs no translation: with target "en", de into en
      // is true and en into en is false.
      return into == target && from != target;
    case Type::twoWay:
      return (from == languageA && into == languageB) || (from == languageB && into == languageA);
  }
  return false;
}

bool TranslationRequest::translatesFrom(const std::string& from) const {
  switch (type) {
    case Type::none:
      return false;
    case Type::oneWay:
      return from != target;
    case Type::twoWay:
      return from == languageA || from == languageB;
  }
  return false;
}

std::expected<RecordedConversation, std::string> RecordedConversation::parse(
    std::string_view text) {
  RecordedConversation out;
  // A running maximum, not reset between frames, so due times never decrease and advance() can
  // stop at the first frame not yet due. Frames ending at 1200, no time, 900 and 1500 become due
  // at 1200, 1200, 1200 and 1500.
  std::int64_t due = 0;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    const auto frame = nlohmann::json::parse(line, nullptr, false);
    if (!frame.is_object() || !frame.contains("tokens") || !frame["tokens"].is_array()) {
      return std::unexpected("line " + std::to_string(lineNumber) + " is not a token frame");
    }
    // Tested before the frame is stored, so tokens in the finishing frame are not played.
    if (frame.value("finished", false)) break;
    for (const auto& token : frame["tokens"]) {
      if (token.contains("end_ms") && token["end_ms"].is_number_integer()) {
        due = std::max(due, token["end_ms"].get<std::int64_t>());
      }
    }
    out.frames_.push_back(Frame{frame["tokens"], due});
  }
  // advance() indexes frames_ without checking, so at least one frame must exist.
  if (out.frames_.empty()) return std::unexpected(std::string("the recording has no frames"));
  // Whole seconds, so the times of later passes stay easy to read.
  out.passMs_ = (due + kPassGapMs + 999) / 1000 * 1000;
  return out;
}

bool RecordedConversation::keep(nlohmann::json& token) const {
  if (!translation_) return true;
  const std::string status = member(token, "translation_status");
  const std::string language = member(token, "language");
  if (status == "translation") {
    return translation_->translates(member(token, "source_language"), language);
  }
  // With a two-way request for en and de, original speech in fr becomes "none", while en and de
  // stay "original".
  if (status == "original" && !translation_->translatesFrom(language)) {
    token["translation_status"] = "none";
  }
  return true;
}

std::string RecordedConversation::give(const Frame& frame, std::int64_t offsetMs) {
  nlohmann::json tokens = nlohmann::json::array();
  pending_ = nlohmann::json::array();
  // Each token is copied, because the stored one must stay unshifted and unmarked for the next
  // pass.
  for (nlohmann::json token : frame.tokens) {
    if (!keep(token)) continue;
    for (const char* key : {"start_ms", "end_ms"}) {
      if (token.contains(key) && token[key].is_number_integer()) {
        token[key] = token[key].get<std::int64_t>() + offsetMs;
      }
    }
    if (token.contains("start_ms") && token["start_ms"].is_number_integer()) {
      // Both times include the pass offset, so the shift has to come first. After finalizing up to
      // 1200, a token starting at 900 is dropped and one starting at 1200 is kept.
      if (token["start_ms"].get<std::int64_t>() < finalizedUntilMs_) continue;
    } else if (std::ranges::find(finalizedUntimed_, untimedKey(token)) != finalizedUntimed_.end()) {
      continue;
    }
    if (!token.value("is_final", false)) pending_.push_back(token);
    tokens.push_back(std::move(token));
  }
  return frameText(std::move(tokens));
}

std::vector<std::string> RecordedConversation::advance(std::int64_t audioMs) {
  std::vector<std::string> out;
  // One call may give several frames, even across passes, or none. With a pass of 7000 ms, a frame
  // due at 1500 comes again at 8500.
  while (offsetMs_ + frames_[next_].dueMs <= audioMs) {
    out.push_back(give(frames_[next_], offsetMs_));
    if (++next_ == frames_.size()) {
      next_ = 0;
      offsetMs_ += passMs_;
      // Untimed tokens look the same in every pass; without this, text finalized in one pass would
      // be missing from the next.
      finalizedUntimed_.clear();
    }
  }
  return out;
}

std::vector<std::string> RecordedConversation::finalize() {
  // Taking the tokens out means a second finalize with no frame in between gives just the marker.
  nlohmann::json tokens = std::exchange(pending_, nlohmann::json::array());
  for (auto& token : tokens) {
    token["is_final"] = true;
    if (token.contains("end_ms") && token["end_ms"].is_number_integer()) {
      finalizedUntilMs_ = std::max(finalizedUntilMs_, token["end_ms"].get<std::int64_t>());
    } else {
      finalizedUntimed_.push_back(untimedKey(token));
    }
  }
  tokens.push_back({{"text", "<fin>"}, {"is_final", true}});
  return {frameText(std::move(tokens))};
}

std::vector<std::string> RecordedConversation::finish() {
  std::vector<std::string> out = finalize();
  out.push_back(frameText(nlohmann::json::array(), true));
  return out;
}

}  // namespace quor::stack
