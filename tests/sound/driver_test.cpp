// The driver layer: registry and selection, play start and stop, the voice operations.
#include "sound/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modlib/error_texts.h"
#include "modlib/sample_info.h"
#include "sound/sound_machine.h"
#include "sound/voice.h"

namespace {

// Two drivers that log what is asked of them, so a test can tell which one was probed,
// selected and started.
struct DriverLog {
    // Entries are the function's name and the driver's number in the order of the calls, such as
    // "detect1".
    std::vector<std::string> calls;
    // What each driver's detect answers, indexed by its number.
    bool present[2] = {false, false};
    // The value of playing as the driver's own start function saw it; -1 means that function was
    // not called. The next field does the same for stop.
    int16_t playing_at_start = -1;
    int16_t playing_at_stop = -1;
};

// Global because the driver functions are static and take no object through which they could reach
// a log. SetUp clears it for each test.
DriverLog log_;

// The number makes each instance a separate set of static functions, so their addresses can fill a
// descriptor and the log still tells the drivers apart.
template <int N>
struct FakeDriver {
    static int16_t detect() {
        log_.calls.push_back("detect" + std::to_string(N));
        return log_.present[N] ? 1 : 0;
    }
    static int16_t init() {
        log_.calls.push_back("init" + std::to_string(N));
        return 1;
    }
    static void play_start() {
        log_.calls.push_back("start" + std::to_string(N));
        log_.playing_at_start = playing;
    }
    static void play_stop() {
        log_.calls.push_back("stop" + std::to_string(N));
        log_.playing_at_stop = playing;
    }
    static void update() { log_.calls.push_back("update" + std::to_string(N)); }
    static int16_t sample_load(int16_t, uint32_t length, uint32_t, uint32_t, uint16_t) {
        // Hands the length back as the handle, so a caller can see that its arguments arrived and
        // the result came back.
        return static_cast<int16_t>(length);
    }
    static void sample_unload(int16_t) {}
    static void exit() { log_.calls.push_back("exit" + std::to_string(N)); }

    // The version text is what driver_list prints for the driver.
    static SoundDriver descriptor(const char* version) {
        return SoundDriver{nullptr, "fake", version,    detect,    sample_load, sample_unload,
                           init,    exit,   play_start, play_stop, update};
    }
};

// The layer keeps the addresses of these objects, as the checks of current_driver show, so they
// must outlive the calls that use them.
SoundDriver blaster = FakeDriver<0>::descriptor("blaster driver");
SoundDriver gravis = FakeDriver<1>::descriptor("gravis driver");

class DriverLayer : public ::testing::Test {
  protected:
    // Runs after pc has been constructed, so the values set here are the ones each test starts
    // with.
    void SetUp() override {
        log_ = DriverLog{};
        voice_count = 4;
        last_error = nullptr;
    }
    // As wavdemo registers them: the Gravis Ultrasound driver becomes number 1.
    void register_both() {
        driver_register(&blaster);
        driver_register(&gravis);
    }

    SoundMachine pc;
};

TEST_F(DriverLayer, NoDriverMeansNoDevice) {
    EXPECT_EQ(driver_init(), 0);
    EXPECT_STREQ(last_error, "You don't have any of the supported sound-devices");
}

TEST_F(DriverLayer, AutodetectProbesFromTheLastRegisteredAndRemembersTheNumber) {
    register_both();
    // Only the driver registered first is present. Probing starts with the last one registered, so
    // gravis fails as number 1 and blaster is found as number 2.
    log_.present[0] = true;
    ASSERT_EQ(driver_init(), 1);
    EXPECT_EQ(device_number, 2);
    EXPECT_EQ(current_driver, &blaster);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"detect1", "detect0", "init0"}));

    log_.calls.clear();
    ASSERT_EQ(driver_init(), 1);
    // The number found is now in device_number, so the second call goes straight to init without a
    // detect.
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"init0"}));
}

TEST_F(DriverLayer, NoDeviceFoundWhenEveryDetectFails) {
    register_both();
    EXPECT_EQ(driver_init(), 0);
    EXPECT_STREQ(last_error, "You don't have any of the supported sound-devices");
    // The number stays 0, which asks for autodetection, so a later driver_init would probe again.
    EXPECT_EQ(device_number, 0);
}

TEST_F(DriverLayer, DeviceNumberOutOfRangeProbesNothing) {
    register_both();
    // Two drivers make 1 and 2 valid and 0 means autodetect, so these are the nearest values
    // outside on either side.
    for (int16_t number : {int16_t{3}, int16_t{-1}}) {
        device_number = number;
        // Cleared in each pass, or the text from the first number could satisfy the check for the
        // second.
        last_error = nullptr;
        EXPECT_EQ(driver_init(), 0);
        EXPECT_STREQ(last_error, "Device number out of range");
    }
    EXPECT_TRUE(log_.calls.empty());
}

TEST_F(DriverLayer, ListNumbersTheDriversInProbingOrder) {
    register_both();
    driver_list();
    EXPECT_EQ(pc.console(), "1. gravis driver\n2. blaster driver\n");
}

TEST_F(DriverLayer, ChosenNumberSelectsWithoutProbing) {
    register_both();
    // Neither driver is marked present, so this succeeds only because a chosen number skips
    // detect.
    device_number = 1;
    ASSERT_EQ(driver_init(), 1);
    EXPECT_EQ(current_driver, &gravis);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"init1"}));
    EXPECT_EQ(driver_sample_load(0, 77, 0, 0, 0), 77);
}

TEST_F(DriverLayer, PlayStartResetsTheVoicesInUseOnce) {
    register_both();
    device_number = 1;
    ASSERT_EQ(driver_init(), 1);
    // Voice 2 is in use, but the reset leaves its start alone: it covers panning, frequency,
    // volume and kick.
    voices[2].start = 5;
    voices[4].volume = 33;  // beyond voice_count: left alone
    driver_play_start();
    for (uint8_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        // Even voices go to 255 and odd ones to 0, so neighbours start on opposite sides.
        EXPECT_EQ(voices[v].panning, v % 2 == 0 ? 255 : 0);
        EXPECT_EQ(voices[v].frequency, 10000u);
        EXPECT_EQ(voices[v].volume, 0);
        EXPECT_EQ(voices[v].kick, 0);
    }
    EXPECT_EQ(voices[2].start, 5u);
    EXPECT_EQ(voices[4].volume, 33);
    // The driver's start function runs while playing is still 0; the flag is set afterwards.
    EXPECT_EQ(log_.playing_at_start, 0);
    EXPECT_EQ(playing, 1);

    // A second start while playing must change nothing. A repeated reset would put this volume
    // back to 0, and a repeated driver call would log another "start1".
    voice_set_volume(0, 50);
    driver_play_start();
    EXPECT_EQ(voices[0].volume, 50);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"init1", "start1"}));
}

TEST_F(DriverLayer, UpdateReachesTheDriverOnlyWhilePlaying) {
    register_both();
    device_number = 1;
    ASSERT_EQ(driver_init(), 1);
    driver_update();
    driver_play_stop();
    driver_play_start();
    driver_update();
    driver_play_stop();
    driver_play_stop();
    driver_update();
    // Of the seven calls after init, three reach the driver. The update and stop before the start
    // are dropped, as are the second stop and the update after it.
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"init1", "start1", "update1", "stop1"}));
    // Stopping clears the flag before it calls the driver, so the driver's stop function already
    // sees 0.
    EXPECT_EQ(log_.playing_at_stop, 0);
}

TEST_F(DriverLayer, VoicePlayStoresTheSampleAndKicksLast) {
    // The arguments are voice, handle, start, size, loop start, loop end and flags. The loop end
    // of 1100 lies 100 past the size on purpose.
    voice_play(3, 7, 10, 1000, 100, 1100, SAMPLE_LOOP);
    const Voice& voice = voices[3];
    EXPECT_EQ(voice.kick, 1);
    EXPECT_EQ(voice.handle, 7);
    EXPECT_EQ(voice.start, 10u);
    EXPECT_EQ(voice.size, 1000u);
    EXPECT_EQ(voice.loop_start, 100u);
    EXPECT_EQ(voice.loop_end, 1000u);  // a loop never ends past the sample
    EXPECT_EQ(voice.flags, SAMPLE_LOOP);

    voice_play(4, 7, 0, 1000, 100, 1100, 0);
    EXPECT_EQ(voices[4].loop_end, 1100u);  // without a loop the points are kept as given
}

TEST_F(DriverLayer, VoicePlayAtOrPastTheEndIsIgnored) {
    // A start equal to the size leaves nothing to play, so the limit itself is refused as well as
    // the value past it. The voice keeps its old fields.
    voice_play(1, 7, 1000, 1000, 0, 0, 0);
    voice_play(1, 7, 1001, 1000, 0, 0, 0);
    EXPECT_EQ(voices[1].kick, 0);
    EXPECT_EQ(voices[1].size, 0u);
}

// Numbers past the table would write outside it (the sanitizer build sees that).
TEST_F(DriverLayer, VoiceNumbersPastTheTableAreIgnored) {
    // The table has 32 voices, so 32 is the first number outside it and 255 the largest a byte can
    // hold.
    voice_set_volume(32, 10);
    voice_set_frequency(32, 10);
    voice_set_panning(255, 10);
    voice_play(32, 1, 0, 10, 0, 10, 0);
    for (const Voice& voice : voices) {
        EXPECT_EQ(voice.volume, 0);
        EXPECT_EQ(voice.kick, 0);
    }
    // The last valid number must still work, which shows that the limit is not one too low.
    voice_set_volume(31, 10);
    voice_set_frequency(31, 22050);
    voice_set_panning(31, 99);
    EXPECT_EQ(voices[31].volume, 10);
    EXPECT_EQ(voices[31].frequency, 22050u);
    EXPECT_EQ(voices[31].panning, 99);
}

}  // namespace
