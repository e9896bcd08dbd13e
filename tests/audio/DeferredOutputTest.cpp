// The device that opens after the first frame: what was asked of it before then is heard
// once it is open, in order and at the latest volume; stopped voices never sound.
#include "engine/audio/DeferredOutput.hpp"
#include "engine/audio/AudioSystem.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

struct FakeDevice final : AudioOutput {
    struct Voice {
        std::string clip;
        bool loop = false;
        float volume = 0;
        bool stopped = false, released = false;
    };
    std::vector<Voice>* voices;
    std::vector<bool> pauses; // each setPaused, with how many voices had started by then
    std::vector<std::size_t> pausedAfter;
    explicit FakeDevice(std::vector<Voice>& v) : voices(&v) {}
    VoiceId start(const std::shared_ptr<const ClipData>& clip, bool loop, float volume) override {
        voices->push_back({clip->name, loop, volume});
        return VoiceId(voices->size()); // ids from 1, unlike the deferred output's
    }
    void stop(VoiceId v) override { (*voices)[v - 1].stopped = true; }
    void setVolume(VoiceId v, float volume) override { (*voices)[v - 1].volume = volume; }
    void release(VoiceId v) override { (*voices)[v - 1].released = true; }
    void setPaused(bool paused) override {
        pauses.push_back(paused);
        pausedAfter.push_back(voices->size());
    }
};

std::shared_ptr<const ClipData> clip(std::string name) {
    auto c = std::make_shared<ClipData>();
    c->name = std::move(name);
    return c;
}

TEST(DeferredOutputTest, HeldVoicesStartInOrderOnceTheDeviceOpens) {
    std::vector<FakeDevice::Voice> heard;
    int opens = 0;
    DeferredOutput out([&] {
        ++opens;
        return std::make_unique<FakeDevice>(heard);
    });
    VoiceId music = out.start(clip("music"), true, 0.5f);
    VoiceId click = out.start(clip("click"), false, 1.0f);
    VoiceId gone = out.start(clip("gone"), false, 1.0f);
    EXPECT_TRUE(music && click && gone);
    out.setVolume(music, 0.25f);
    out.stop(gone);
    EXPECT_EQ(opens, 0);
    EXPECT_TRUE(heard.empty());

    out.open();
    out.open();
    EXPECT_EQ(opens, 1);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].clip, "music");
    EXPECT_TRUE(heard[0].loop);
    EXPECT_FLOAT_EQ(heard[0].volume, 0.25f);
    EXPECT_EQ(heard[1].clip, "click");

    // The ids handed out before opening still reach their voices.
    out.stop(music);
    out.release(click);
    EXPECT_TRUE(heard[0].stopped);
    EXPECT_TRUE(heard[1].released);
    VoiceId later = out.start(clip("later"), false, 0.75f);
    EXPECT_NE(later, 0u);
    out.setVolume(later, 0.1f);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FLOAT_EQ(heard[2].volume, 0.1f);
}

TEST(DeferredOutputTest, WithoutADeviceHeldVoicesAreForgotten) {
    DeferredOutput out([] { return std::unique_ptr<AudioOutput>(); });
    VoiceId held = out.start(clip("music"), true, 1.0f);
    out.open();
    EXPECT_TRUE(out.opened());
    EXPECT_EQ(out.device(), nullptr);
    out.stop(held);
    out.setVolume(held, 0.5f);
    EXPECT_EQ(out.start(clip("click"), false, 1.0f), 0u);
}

TEST(DeferredOutputTest, TheAudioSystemOpensTheDeviceAsTheSecondFrameBegins) {
    int opens = 0;
    AudioSystem system([&] {
        ++opens;
        return std::unique_ptr<AudioOutput>();
    });
    system.beginFrame(); // the first frame is drawn without waiting for the device
    EXPECT_EQ(opens, 0);
    system.beginFrame();
    system.beginFrame();
    EXPECT_EQ(opens, 1);
}

// A pause asked for before the device opens holds the voices that were waiting for it.
TEST(DeferredOutputTest, APauseBeforeTheDeviceOpensHoldsItsFirstVoices) {
    std::vector<FakeDevice::Voice> heard;
    FakeDevice* device = nullptr;
    DeferredOutput out([&] {
        auto d = std::make_unique<FakeDevice>(heard);
        device = d.get();
        return d;
    });
    out.start(clip("music"), true, 1.0f);
    out.setPaused(true);
    out.open();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->pauses, std::vector<bool>{true});
    EXPECT_EQ(device->pausedAfter, std::vector<std::size_t>{0}); // before the music started
    ASSERT_EQ(heard.size(), 1u);
    out.setPaused(false);
    EXPECT_EQ(device->pauses, (std::vector<bool>{true, false}));
}

} // namespace
