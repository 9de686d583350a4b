#pragma once

// The hardware layer's rules that hold on any audio server: status-to-error mapping, the codes of
// the properties the capture side reads, and the selection rules over a property reader (the
// built-in output device, some other process playing, the tap's stream format).

#include "QuorAudio/pcm/pcm_format.h"
#include "core/json/json.h"
#include "core/session/audio_source.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace quor::hardware {

// A four-character code in its natural reading order.
constexpr std::uint32_t fourCC(const char (&code)[5]) {
  return (std::uint32_t(std::uint8_t(code[0])) << 24) |
         (std::uint32_t(std::uint8_t(code[1])) << 16) |
         (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

using ObjectId = std::uint32_t;
using Status = std::int32_t;

inline constexpr ObjectId kSystemObject = 1;
inline constexpr std::uint32_t kScopeGlobal = fourCC("glob");
inline constexpr std::uint32_t kScopeOutput = fourCC("outp");
inline constexpr std::uint32_t kMainElement = 0;

inline constexpr std::uint32_t kTranslatePIDToProcessObject = fourCC("id2p");
inline constexpr std::uint32_t kDevices = fourCC("dev#");
inline constexpr std::uint32_t kProcessObjectList = fourCC("prs#");
inline constexpr std::uint32_t kTransportType = fourCC("tran");
inline constexpr std::uint32_t kStreamConfiguration = fourCC("slay");
inline constexpr std::uint32_t kDeviceUID = fourCC("uid ");
inline constexpr std::uint32_t kTapFormat = fourCC("tfmt");
inline constexpr std::uint32_t kIsRunningOutput = fourCC("piro");
inline constexpr std::uint32_t kIsRunningInput = fourCC("piri");
inline constexpr std::uint32_t kDefaultOutputDevice = fourCC("dOut");
inline constexpr std::uint32_t kDefaultInputDevice = fourCC("dIn ");
inline constexpr std::uint32_t kServiceRestarted = fourCC("srst");

inline constexpr std::uint32_t kTransportBuiltIn = fourCC("bltn");
inline constexpr std::uint32_t kTransportUSB = fourCC("usb ");
inline constexpr std::uint32_t kTransportBluetooth = fourCC("blue");
inline constexpr std::uint32_t kTransportHDMI = fourCC("hdmi");
inline constexpr std::uint32_t kTransportDisplayPort = fourCC("dprt");

inline constexpr Status kPermissionsError = Status(fourCC("!hog"));

// The label of the serial queue that delivers changes of one system property.
QString changeQueueLabel(std::uint32_t selector);

// A failed status: the permission error is a denied permission, anything else a capture failure
// whose text ends in the status, e.g. "the process tap could not be created (-50)".
AudioError halFailure(Status status, const QString& message);

struct PropertyAddress {
  std::uint32_t selector = 0;
  std::uint32_t scope = kScopeGlobal;
  std::uint32_t element = kMainElement;
  bool operator==(const PropertyAddress&) const = default;
};

template <typename T>
struct Read {
  Status status = 0;
  T value{};
};

// The stream description a tap reports.
struct StreamDescription {
  double sampleRate = 0;
  std::uint32_t formatID = 0;
  std::uint32_t formatFlags = 0;
  std::uint32_t bytesPerPacket = 0;
  std::uint32_t framesPerPacket = 0;
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;
  bool operator==(const StreamDescription&) const = default;
};

inline constexpr std::uint32_t kFormatLinearPCM = fourCC("lpcm");
inline constexpr std::uint32_t kFormatFlagIsFloat = 1u << 0;
inline constexpr std::uint32_t kFormatFlagIsNonInterleaved = 1u << 5;

// Reads properties of the audio objects. Statuses are the hardware's own (0 = success).
class PropertyReader {
 public:
  virtual ~PropertyReader() = default;
  virtual Read<std::uint32_t> dataSize(ObjectId object, PropertyAddress address) = 0;
  virtual Read<std::uint32_t> readUInt32(ObjectId object, PropertyAddress address,
                                         std::optional<std::int32_t> qualifier = {}) = 0;
  virtual Read<std::vector<ObjectId>> readObjects(ObjectId object, PropertyAddress address,
                                                  std::uint32_t count) = 0;
  // The channel count of each buffer of a stream configuration.
  virtual Read<std::vector<std::uint32_t>> readStreamConfiguration(ObjectId device,
                                                                   PropertyAddress address) = 0;
  virtual Read<std::optional<QString>> readString(ObjectId object, PropertyAddress address) = 0;
  virtual Read<StreamDescription> readStreamDescription(ObjectId object,
                                                        PropertyAddress address) = 0;
};

std::optional<std::vector<ObjectId>> systemObjectList(PropertyReader& reader,
                                                      std::uint32_t selector);
std::optional<ObjectId> audioProcessObject(PropertyReader& reader, std::int32_t pid);
std::expected<ObjectId, AudioError> builtInOutputDevice(PropertyReader& reader);
std::expected<QString, AudioError> deviceUID(PropertyReader& reader, ObjectId device);
std::expected<PcmFormat, AudioError> tapFormat(PropertyReader& reader, ObjectId tap);
// Some process other than ownPid plays sound without recording at the same time.
bool anyProcessPlaying(PropertyReader& reader, std::int32_t ownPid);

// The dictionary of the private aggregate device that carries one tap.
Json tapAggregateDescription(const QString& mainUID, const QString& tapUID);

}  // namespace quor::hardware
