/*
 * Parses the driver version out of a model identifier and chooses what the virtual microphone
 * carries, each purely from its arguments.
 */
#include "core/interpreter/virtual_mic.h"

#include <limits>

namespace quor {

std::optional<std::int64_t> VirtualMicStatus::version(QStringView modelUID) {
  // The size test must come before the index, which would reach past the end when the text is
  // exactly deviceUID.
  if (!modelUID.startsWith(deviceUID) || modelUID.size() == deviceUID.size() ||
      modelUID[deviceUID.size()] != u'.') {
    return std::nullopt;
  }
  const QStringView digits = modelUID.sliced(deviceUID.size() + 1);
  if (digits.isEmpty()) return std::nullopt;
  std::int64_t value = 0;
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  for (const QChar c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c.unicode() - u'0';
    // Tested before multiplying, because signed overflow is undefined. The division rounds down,
    // so the test passes exactly when value * 10 + digit still fits.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // Refuses "0" and "000"; leading zeros are otherwise accepted, so "007" gives 7.
  if (value < 1) return std::nullopt;
  return value;
}

constexpr EnumCase<VirtualMicFeed> kVirtualMicFeeds[] = {
    {VirtualMicFeed::silent, u"silent"},
    {VirtualMicFeed::passthrough, u"passthrough"},
    {VirtualMicFeed::interpreter, u"interpreter"},
};

QString toString(VirtualMicFeed feed) { return enumName(kVirtualMicFeeds, feed); }

template <>
std::optional<VirtualMicFeed> fromString<VirtualMicFeed>(QStringView text) {
  return enumCase(kVirtualMicFeeds, text);
}

VirtualMicFeed decideVirtualMicFeed(bool microphoneOn, bool virtualMicPresent,
                                    bool interpreterLive) {
  // Decided without looking at the microphone or at virtualMicPresent.
  if (interpreterLive) return VirtualMicFeed::interpreter;
  if (microphoneOn && virtualMicPresent) return VirtualMicFeed::passthrough;
  return VirtualMicFeed::silent;
}

}  // namespace quor
