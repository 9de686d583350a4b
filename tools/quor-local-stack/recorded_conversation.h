#pragma once

// A recorded conversation played back at the pace of the audio a client sends: each frame of the
// recording is given out once the audio heard so far reaches the end time of its tokens. Frames
// without times (translations) follow the frame before them. When the recording runs out it starts
// again, its times shifted, so text keeps growing for as long as audio flows.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quor::stack {

class RecordedConversation {
 public:
  // One service text frame per line, empty lines skipped; the "finished" frame ends the
  // recording (anything after it is ignored).
  static std::expected<RecordedConversation, std::string> parse(std::string_view text);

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

  std::vector<Frame> frames_;
  std::int64_t passMs_ = 0;
  std::size_t next_ = 0;
  std::int64_t offsetMs_ = 0;
  nlohmann::json pending_ = nlohmann::json::array();  // not final in the last frame given
  // What a finalize made final, left out when the recording gives it again: timed tokens that
  // start before this time, untimed ones by their text.
  std::int64_t finalizedUntilMs_ = -1;
  std::vector<nlohmann::json> finalizedUntimed_;
};

}  // namespace quor::stack
