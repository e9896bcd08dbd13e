// InputState: the input of one frame (keys, mouse, touches, stick), built in step 1 from
// the raw events queued since the previous frame. Input's static queries read it.
#pragma once

#include "engine/input/Touch.hpp"
#include "engine/platform/InputEvent.hpp"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputState {
public:
    static constexpr int mouseButtons = 3;

    // Starts a frame: clears the one-frame flags, ends touches that ended last frame and
    // applies `queue` in order. Events that cannot take effect this frame (a finger that
    // lifts on the frame it landed, then anything else about that finger) stay in
    // `queue` for the next frame.
    void beginFrame(std::vector<InputEvent>& queue);
    // Forgets everything (held keys, touches, stick, virtual axes).
    void reset();

    // Held now, or pressed this frame (a key pressed and released within one frame
    // counts as held on that frame).
    [[nodiscard]] bool key(KeyCode k) const { return held_[idx(k)] || down_[idx(k)]; }
    [[nodiscard]] bool keyDown(KeyCode k) const { return down_[idx(k)]; }
    [[nodiscard]] bool keyUp(KeyCode k) const { return up_[idx(k)]; }
    [[nodiscard]] bool anyKey() const;
    [[nodiscard]] bool anyKeyDown() const;

    [[nodiscard]] bool mouseButton(int b) const;
    [[nodiscard]] bool mouseButtonDown(int b) const;
    [[nodiscard]] bool mouseButtonUp(int b) const;
    [[nodiscard]] glm::vec2 mousePosition() const { return mousePosition_; }
    [[nodiscard]] glm::vec2 mouseDelta() const { return mousePosition_ - mouseFrameStart_; }

    [[nodiscard]] const std::vector<Touch>& touches() const { return touches_; }
    [[nodiscard]] glm::vec2 stick() const { return stick_; }

    // Raw axis value: the largest in magnitude of the keys (-1, 0, 1), the stick and the
    // virtual axis of that name. Unknown names give 0 and set `known` false.
    [[nodiscard]] float axis(std::string_view name, bool* known = nullptr) const;
    void setVirtualAxis(std::string_view name, float value);

private:
    struct Finger {
        int device = 0;          // the device's finger id
        glm::vec2 frameStart{0}; // position at the start of the frame
    };
    static std::size_t idx(KeyCode k) { return std::size_t(k); }
    bool apply(const InputEvent& e); // false: defer to the next frame
    int touchIndexOf(int device) const;
    int freeFingerId() const;

    std::array<bool, std::size_t(KeyCode::Count)> held_{}, down_{}, up_{};
    std::array<bool, mouseButtons> mouseHeld_{}, mouseDown_{}, mouseUp_{};
    glm::vec2 mousePosition_{0}, mouseFrameStart_{0};
    std::vector<Touch> touches_;
    std::vector<Finger> fingers_; // parallel to touches_
    glm::vec2 stick_{0};
    std::map<std::string, float, std::less<>> virtualAxes_;
};

} // namespace engine
