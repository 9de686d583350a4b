#pragma once

// The facts the application and the plug-in both rely on; both sides keep them identical.

#include <cstdint>

namespace quor::virtualmic {

inline constexpr char kDeviceName[] = "QuorTranslate Virtual Mic";
inline constexpr char kManufacturer[] = "QuorTech";
inline constexpr char kDeviceUID[] = "io.quortech.translate.virtualmic";
inline constexpr int kDriverVersion = 1;
// The device UID, a dot and the driver version in decimal.
inline constexpr char kModelUID[] = "io.quortech.translate.virtualmic.1";
inline constexpr char kPluginBundleID[] = "io.quortech.translate.virtualmic.driver";

inline constexpr char kReleaseWriterID[] = "io.quortech.translate";
inline constexpr char kDevelopmentWriterID[] = "io.quortech.translate.dev";

inline constexpr std::uint32_t kSampleRate = 48000;
inline constexpr std::uint32_t kChannelCount = 2;

}  // namespace quor::virtualmic
