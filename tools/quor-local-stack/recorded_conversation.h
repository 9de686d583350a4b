#pragma once

// A recorded conversation played back at the pace of the audio a client sends: each frame of the
// recording is given out once the audio heard so far reaches the end time of its tokens. Frames
// without times (translations) follow the frame before them. When the recording runs out it starts
// again, its times shifted, so text keeps growing for as long as audio flows. Told which
// translations a stream asked for, it gives only the recorded translations among them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::stack {

// The translations a stream's start message asks for: none, one way into a target, or both ways
// between two languages.
struct TranslationRequest {
  enum class Type { none, oneWay, twoWay };
  Type type = Type::none;
  std::string target;                // one way
  std::string languageA, languageB;  // both ways

  // Whether speech in `from` is translated into `into`.
  bool translates(const std::string& from, const std::string& into) const;
  // Whether speech in `from` is translated at all.
  bool translatesFrom(const std::string& from) const;
};

class RecordedConversation {
 public:
  // One service text frame per line, empty lines skipped; the "finished" frame ends the
  // recording (anything after it is ignored).
  static std::expected<RecordedConversation, std::string> parse(std::string_view text);

  // From now on: the recorded translations the request asks for and no others, and the speech
  // that is not translated marked so. Without a request the recording is given as it is.
  void setTranslation(TranslationRequest request) { translation_ = std::move(request); }

  // The frames due once `audioMs` of audio has been heard in all, as frame texts.
  std::vector<std::string> advance(std::int64_t audioMs);
  // The tokens given out as not final so far, now final, and the end marker "<fin>"; the
  // recording's later copies of them are left out.
  std::vector<std::string> finalize();
  // finalize(), then the finished frame.
  std::vector<std::string> finish();

  // The audio time one pass of the recording lasts.
  std::int64_t passMs() const { return passMs_; }
  std::size_t frameCount() const { return frames_.size(); }

 private:
  struct Frame {
    nlohmann::json tokens;
    std::int64_t dueMs = 0;
  };

  std::string give(const Frame& frame, std::int64_t offsetMs);
  // False for a translation the request does not ask for; marks untranslated speech.
  bool keep(nlohmann::json& token) const;

  std::vector<Frame> frames_;
  std::int64_t passMs_ = 0;
  std::size_t next_ = 0;
  std::int64_t offsetMs_ = 0;
  nlohmann::json pending_ = nlohmann::json::array();  // not final in the last frame given
  // What a finalize made final, left out when the recording gives it again: timed tokens that
  // start before this time, untimed ones by their text.
  std::int64_t finalizedUntilMs_ = -1;
  std::vector<nlohmann::json> finalizedUntimed_;
  std::optional<TranslationRequest> translation_;
};

}  // namespace quor::stack
