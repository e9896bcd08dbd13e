// AudioVolumes: the player's music and effects volumes, kept as whole percentages under
// "musicVolume" and "effectsVolume" (100 while absent) and applied to the mixer's buses.
#pragma once

namespace game::data {

class AudioVolumes {
public:
    AudioVolumes() = delete;

    static constexpr int defaultPercent = 100;

    [[nodiscard]] static int music();
    [[nodiscard]] static int effects();
    // Store the percentage (held to 0..100) and apply it at once.
    static void setMusic(int percent);
    static void setEffects(int percent);
    // Applies the stored percentages to the running engine's audio buses; nothing when
    // there is no audio. Called at start and whenever a volume changes.
    static void apply();
};

} // namespace game::data
