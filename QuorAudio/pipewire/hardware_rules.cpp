/*
 * Turns property reads of audio objects into decisions: which device, process and sample format to
 * use, and how a failed status becomes an AudioError. The functions keep no state; what they know
 * comes through the PropertyReader they are given, so a reader with canned answers is enough to
 * exercise them. Lookups start at the system object, whose lists give object ids, and go on to
 * properties of the single objects. A read counts only when its status is 0, and several functions
 * also turn down a successful read whose value is empty or zero.
 */
#include "QuorAudio/pipewire/hardware_rules.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace quor::hardware {

// Distinct selectors give distinct labels, since the selector is appended as a decimal number.
QString changeQueueLabel(std::uint32_t selector) {
  return QStringLiteral("io.quortech.translate.hal.") + QString::number(selector);
}

AudioError halFailure(Status status, const QString& message) {
  // The message is dropped here: a denied permission is reported as its own kind of error, without
  // text or status.
  if (status == kPermissionsError) {
    return AudioError::permissionDenied();
  }
  return AudioError::captureFailed(message + QStringLiteral(" (") + QString::number(status) +
                                   QStringLiteral(")"));
}

std::optional<std::vector<ObjectId>> systemObjectList(PropertyReader& reader,
                                                      std::uint32_t selector) {
  const PropertyAddress address{selector};
  const auto size = reader.dataSize(kSystemObject, address);
  // An empty list counts as a failure too: with less than one id's worth of bytes the caller gets
  // none, not an empty vector.
  if (size.status != 0 || size.value < sizeof(ObjectId)) {
    return std::nullopt;
  }
  // The size is in bytes, the count in ids of 4 bytes: a size of 12 asks for 3 objects, and a
  // trailing partial id is cut off by the division.
  auto objects = reader.readObjects(kSystemObject, address, size.value / sizeof(ObjectId));
  if (objects.status != 0) {
    return std::nullopt;
  }
  return std::move(objects.value);
}

std::optional<ObjectId> audioProcessObject(PropertyReader& reader, std::int32_t pid) {
  // The pid travels as the qualifier of the read. A successful answer of 0 still means that the
  // process has no audio object.
  const auto object = reader.readUInt32(kSystemObject, {kTranslatePIDToProcessObject}, pid);
  if (object.status != 0 || object.value == 0) {
    return std::nullopt;
  }
  return object.value;
}

// The first match in list order wins. An unreadable list is a capture failure, while a readable
// list without a match is `unavailable`. A device whose properties cannot be read is skipped, so
// one bad device does not hide a good one behind it.
std::expected<ObjectId, AudioError> builtInOutputDevice(PropertyReader& reader) {
  const auto devices = systemObjectList(reader, kDevices);
  if (!devices) {
    return std::unexpected(
        AudioError::captureFailed(QStringLiteral("the audio device list could not be read")));
  }
  const PropertyAddress configuration{kStreamConfiguration, kScopeOutput};
  for (const ObjectId device : *devices) {
    const auto transport = reader.readUInt32(device, {kTransportType});
    if (transport.status != 0 || transport.value != kTransportBuiltIn) {
      continue;
    }
    const auto size = reader.dataSize(device, configuration);
    if (size.status != 0 || size.value == 0) {
      continue;
    }
    const auto buffers = reader.readStreamConfiguration(device, configuration);
    if (buffers.status != 0) {
      continue;
    }
    // A device may list output buffers that hold no channels: {0, 0} is passed over, {0, 2} is
    // taken.
    if (std::ranges::any_of(buffers.value, [](std::uint32_t channels) { return channels > 0; })) {
      return device;
    }
  }
  return std::unexpected(AudioError::unavailable());
}

std::expected<QString, AudioError> deviceUID(PropertyReader& reader, ObjectId device) {
  auto uid = reader.readString(device, {kDeviceUID});
  // A read can succeed and still bring no string; the error text then ends in "(0)".
  if (uid.status != 0 || !uid.value) {
    return std::unexpected(
        halFailure(uid.status, QStringLiteral("the output device UID could not be read")));
  }
  return std::move(*uid.value);
}

namespace {

// Accepts linear PCM as 32-bit float, 16-bit integer or 32-bit integer; 24-bit samples, for one,
// give none.
std::optional<PcmFormat> pcmFormat(const StreamDescription& description) {
  if (description.formatID != kFormatLinearPCM || description.channelsPerFrame == 0) {
    return std::nullopt;
  }
  PcmFormat format;
  format.sampleRate = description.sampleRate;
  format.channels = int(description.channelsPerFrame);
  const bool isFloat = (description.formatFlags & kFormatFlagIsFloat) != 0;
  if (isFloat && description.bitsPerChannel == 32) {
    format.sampleType = PcmSampleType::float32;
  } else if (!isFloat && description.bitsPerChannel == 16) {
    format.sampleType = PcmSampleType::int16;
  } else if (!isFloat && description.bitsPerChannel == 32) {
    format.sampleType = PcmSampleType::int32;
  } else {
    return std::nullopt;
  }
  format.interleaved = (description.formatFlags & kFormatFlagIsNonInterleaved) == 0;
  // Checks that the samples are tightly packed. Stereo float32 must report 4 * 2 = 8 bytes per
  // frame when interleaved, but 4 when not, because each channel then has a buffer of its own.
  // Padded layouts fail the comparison below.
  const std::uint32_t frameBytes =
      std::uint32_t(format.bytesPerSample()) * (format.interleaved ? format.channels : 1);
  if (description.bytesPerFrame != frameBytes) {
    return std::nullopt;
  }
  return format;
}

}  // namespace

std::expected<PcmFormat, AudioError> tapFormat(PropertyReader& reader, ObjectId tap) {
  const auto description = reader.readStreamDescription(tap, {kTapFormat});
  // A NaN rate fails the comparison with 0 and an infinite one fails isfinite, so later arithmetic
  // on the rate gets a usable number.
  if (description.status == 0 && description.value.sampleRate > 0 &&
      std::isfinite(description.value.sampleRate) && description.value.bytesPerFrame != 0) {
    if (auto format = pcmFormat(description.value)) {
      return *format;
    }
  }
  return std::unexpected(
      halFailure(description.status, QStringLiteral("the tap's audio format could not be read")));
}

bool anyProcessPlaying(PropertyReader& reader, std::int32_t ownPid) {
  // May be none when our process has no audio object; then no entry of the list is skipped.
  const auto own = audioProcessObject(reader, ownPid);
  const auto processes = systemObjectList(reader, kProcessObjectList);
  if (!processes) {
    return false;
  }
  for (const ObjectId process : *processes) {
    if (own && *own == process) {
      continue;
    }
    const auto output = reader.readUInt32(process, {kIsRunningOutput});
    const auto input = reader.readUInt32(process, {kIsRunningInput});
    // A failed read counts as "not running". An unreadable output therefore hides a process, while
    // an unreadable input leaves a playing process counted as playing.
    const bool playing = output.status == 0 && output.value == 1;
    const bool recording = input.status == 0 && input.value == 1;
    if (playing && !recording) {
      return true;
    }
  }
  return false;
}

Json tapAggregateDescription(const QString& mainUID, const QString& tapUID) {
  // A fresh UUID on every call keeps two aggregates apart, even when they carry the same tap.
  const QString uid = QStringLiteral("io.quortech.translate.tap.") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  return Json{{"name", "QuorTranslate"},
              {"uid", uid.toStdString()},
              {"master", mainUID.toStdString()},
              {"private", true},
              {"stacked", false},
              {"tapautostart", true},
              {"subdevices", Json::array()},
              {"taps", Json::array({Json{{"uid", tapUID.toStdString()}}})}};
}

}  // namespace quor::hardware
