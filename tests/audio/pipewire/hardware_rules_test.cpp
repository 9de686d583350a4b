/*
 * Checks the rules that turn raw hardware property readings into devices, formats and errors,
 * without touching real hardware. FakeProperties stands in as the PropertyReader: a test fills its
 * tables, hands it to a rule and compares the result. Each reading pairs a status with a value,
 * and the rules must judge both, since a zero status can still come with an unusable value.
 */
#include "QuorAudio/pipewire/hardware_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace quor::hardware {
namespace {

// A table of property values; anything not in it reads with a failing status.
class FakeProperties final : public PropertyReader {
 public:
  static constexpr Status kMissing = -1;

  // The key holds object, selector and scope, so a rule that asks in the wrong scope gets the
  // failing status instead of a plausible number.
  std::map<std::tuple<ObjectId, std::uint32_t, std::uint32_t>, std::uint32_t> numbers;
  std::map<std::int32_t, ObjectId> processes;  // pid: process object
  std::map<std::uint32_t, std::vector<ObjectId>> lists;
  std::map<ObjectId, std::vector<std::uint32_t>> outputBuffers;
  std::map<ObjectId, QString> uids;
  std::optional<Read<StreamDescription>> description;

  // Answers in bytes, as the rules must derive counts from sizes. A list takes one ObjectId per
  // entry, and a stream configuration takes 8 bytes plus 16 for each buffer.
  Read<std::uint32_t> dataSize(ObjectId object, PropertyAddress address) override {
    if (object == kSystemObject) {
      const auto it = lists.find(address.selector);
      if (it == lists.end()) return {kMissing, 0};
      return {0, std::uint32_t(it->second.size() * sizeof(ObjectId))};
    }
    const auto it = outputBuffers.find(object);
    if (address.selector != kStreamConfiguration || it == outputBuffers.end()) return {kMissing, 0};
    return {0, std::uint32_t(8 + 16 * it->second.size())};
  }
  Read<std::uint32_t> readUInt32(ObjectId object, PropertyAddress address,
                                 std::optional<std::int32_t> qualifier) override {
    if (address.selector == kTranslatePIDToProcessObject) {
      const auto it = processes.find(qualifier.value_or(0));
      // An unknown pid is answered with success and object 0, not with a failing status, so the
      // rule has to treat 0 as "no such process".
      return it == processes.end() ? Read<std::uint32_t>{0, 0} : Read<std::uint32_t>{0, it->second};
    }
    const auto it = numbers.find({object, address.selector, address.scope});
    if (it == numbers.end()) return {kMissing, 0};
    return {0, it->second};
  }
  Read<std::vector<ObjectId>> readObjects(ObjectId, PropertyAddress address,
                                          std::uint32_t count) override {
    // at() throws when the list is absent, so a rule must have had a successful dataSize() for the
    // same selector first. Resizing honours the requested count, whichever way it differs from the
    // stored one.
    auto list = lists.at(address.selector);
    list.resize(count);
    return {0, list};
  }
  Read<std::vector<std::uint32_t>> readStreamConfiguration(ObjectId device,
                                                           PropertyAddress) override {
    return {0, outputBuffers.at(device)};
  }
  Read<std::optional<QString>> readString(ObjectId object, PropertyAddress) override {
    const auto it = uids.find(object);
    // An unknown object reports missing permission, not the general failing status, which lets a
    // test see that code turned into permissionDenied.
    if (it == uids.end()) return {kPermissionsError, std::nullopt};
    return {0, it->second};
  }
  Read<StreamDescription> readStreamDescription(ObjectId, PropertyAddress) override {
    return description.value_or(Read<StreamDescription>{kMissing, {}});
  }

  // Devices are listed in the order they are added, which the choice of the first matching device
  // relies on.
  void addDevice(ObjectId id, std::uint32_t transport, std::vector<std::uint32_t> buffers) {
    lists[kDevices].push_back(id);
    numbers[{id, kTransportType, kScopeGlobal}] = transport;
    outputBuffers[id] = std::move(buffers);
  }
  // Registers the process both for lookup by pid and in the list of process objects, with its
  // running state as 1 or 0 for each direction.
  void addProcess(std::int32_t pid, ObjectId object, bool output, bool input) {
    processes[pid] = object;
    lists[kProcessObjectList].push_back(object);
    numbers[{object, kIsRunningOutput, kScopeGlobal}] = output ? 1 : 0;
    numbers[{object, kIsRunningInput, kScopeGlobal}] = input ? 1 : 0;
  }
};

TEST(HardwareRulesTest, FailuresMapStatusesToErrors) {
  // The permission status overrides the supplied text. Other statuses keep the text and append the
  // number in parentheses, even when it is 0.
  EXPECT_EQ(halFailure(kPermissionsError, QStringLiteral("anything")),
            AudioError::permissionDenied());
  EXPECT_EQ(halFailure(-50, QStringLiteral("the IOProc could not be created")),
            AudioError::captureFailed(QStringLiteral("the IOProc could not be created (-50)")));
  EXPECT_EQ(halFailure(0, QStringLiteral("made nothing")),
            AudioError::captureFailed(QStringLiteral("made nothing (0)")));
  // The label ends in the property selector written as a decimal number, so the three properties
  // tested get distinct labels.
  EXPECT_EQ(changeQueueLabel(kDefaultOutputDevice),
            QStringLiteral("io.quortech.translate.hal.1682929012"));
  EXPECT_EQ(changeQueueLabel(kServiceRestarted),
            QStringLiteral("io.quortech.translate.hal.1936880500"));
  EXPECT_EQ(changeQueueLabel(kDefaultInputDevice),
            QStringLiteral("io.quortech.translate.hal.1682533920"));
}

TEST(HardwareRulesTest, BuiltInOutputIsTheFirstBuiltInDeviceWithOutputChannels) {
  FakeProperties hw;
  hw.addDevice(10, kTransportUSB, {2});
  hw.addDevice(11, kTransportBuiltIn, {});      // input only
  hw.addDevice(12, kTransportBuiltIn, {0, 0});  // buffers without channels
  hw.addDevice(13, kTransportBuiltIn, {0, 2});
  hw.addDevice(14, kTransportBuiltIn, {2});
  // Device 10 is not built in, 11 has no buffers and 12 has buffers with no channels. Device 13
  // passes on its second buffer, so channels have to be looked for across the buffers, and it
  // comes before 14.
  EXPECT_EQ(builtInOutputDevice(hw), 13u);

  FakeProperties external;
  external.addDevice(20, kTransportUSB, {2});
  external.addDevice(21, kTransportBluetooth, {2});
  // A readable list without a match gives unavailable, whereas the unreadable list below gives
  // captureFailed, so callers can tell the two apart.
  EXPECT_EQ(builtInOutputDevice(external), std::unexpected(AudioError::unavailable()));

  FakeProperties unreadable;
  EXPECT_EQ(builtInOutputDevice(unreadable),
            std::unexpected(AudioError::captureFailed(
                QStringLiteral("the audio device list could not be read"))));
  EXPECT_EQ(systemObjectList(unreadable, kDevices), std::nullopt);
}

TEST(HardwareRulesTest, OnlyAnotherProcessPlayingWithoutRecordingCounts) {
  struct Case {
    const char* name;
    bool selfPlays;
    bool otherPlays;
    bool otherRecords;
    bool expected;
  };
  const Case cases[] = {
      {"only we play", true, false, false, false},
      {"the other plays and records", true, true, true, false},
      {"the other plays", false, true, false, true},
  };
  for (const auto& c : cases) {
    FakeProperties hw;
    hw.addProcess(100, 1000, c.selfPlays, false);
    hw.addProcess(200, 2000, c.otherPlays, c.otherRecords);
    // Pid 100 is passed as our own process, so its playback is left out and the result depends on
    // pid 200.
    EXPECT_EQ(anyProcessPlaying(hw, 100), c.expected) << c.name;
  }
  FakeProperties empty;
  EXPECT_FALSE(anyProcessPlaying(empty, 100));
  EXPECT_EQ(audioProcessObject(empty, 100), std::nullopt);
}

TEST(HardwareRulesTest, TapFormatNeedsARateAndBytesPerFrame) {
  const StreamDescription floatMono{48000, kFormatLinearPCM, kFormatFlagIsFloat, 4, 1, 4, 1, 32};
  FakeProperties hw;
  hw.description = Read<StreamDescription>{0, floatMono};
  const auto format = tapFormat(hw, 5);
  ASSERT_TRUE(format);
  EXPECT_EQ(*format, (PcmFormat{48000, 1, PcmSampleType::float32, true}));

  auto noFrames = floatMono;
  noFrames.bytesPerFrame = 0;
  hw.description = Read<StreamDescription>{0, noFrames};
  // The status in the message is 0 because the read itself succeeded. The format is refused for
  // its content, here zero bytes per frame.
  EXPECT_EQ(tapFormat(hw, 5), std::unexpected(AudioError::captureFailed(
                                  QStringLiteral("the tap's audio format could not be read (0)"))));
  auto noRate = floatMono;
  noRate.sampleRate = 0;
  hw.description = Read<StreamDescription>{0, noRate};
  EXPECT_FALSE(tapFormat(hw, 5));
  // The description is valid here, so the error must come from the status, which is judged before
  // the content.
  hw.description = Read<StreamDescription>{kPermissionsError, floatMono};
  EXPECT_EQ(tapFormat(hw, 5), std::unexpected(AudioError::permissionDenied()));
}

TEST(HardwareRulesTest, DeviceUIDAndAggregateDescription) {
  FakeProperties hw;
  hw.uids[3] = QStringLiteral("BuiltInSpeakerDevice");
  EXPECT_EQ(deviceUID(hw, 3), QStringLiteral("BuiltInSpeakerDevice"));
  EXPECT_EQ(deviceUID(hw, 4), std::unexpected(AudioError::permissionDenied()));

  const auto first = tapAggregateDescription(QStringLiteral("main"), QStringLiteral("TAP-1"));
  // The same arguments are used twice to show that the uid is generated anew for each description.
  const auto second = tapAggregateDescription(QStringLiteral("main"), QStringLiteral("TAP-1"));
  const auto uid = first.at("uid").get<std::string>();
  EXPECT_TRUE(uid.starts_with("io.quortech.translate.tap."));
  const auto uuid = uid.substr(std::string("io.quortech.translate.tap.").size());
  // 36 characters are the usual text form of a UUID with hyphens and without braces, and the next
  // check requires upper-case letters.
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(QString::fromStdString(uuid).toUpper().toStdString(), uuid);
  EXPECT_NE(uid, second.at("uid").get<std::string>());
  EXPECT_EQ(first.at("master"), "main");
  EXPECT_EQ(first.at("taps"), Json::array({Json{{"uid", "TAP-1"}}}));
  EXPECT_EQ(first.at("private"), true);
  EXPECT_EQ(first.at("stacked"), false);
  EXPECT_EQ(first.at("subdevices"), Json::array());
}

}  // namespace
}  // namespace quor::hardware
