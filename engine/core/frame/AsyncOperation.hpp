// AsyncOperation: the handle of a background scene load (SceneManager::loadSceneAsync).
#pragma once

#include "engine/core/object/Coroutine.hpp"

#include <string>

namespace engine {

// A background scene load. Its handle outlives the scene that asked for it.
class AsyncOperation final : public Pollable {
public:
    // 0..1; 1 once the scene is active.
    [[nodiscard]] float progress() const { return progress_; }
    // True once the scene is active, or once the load failed (then error() says why and
    // the scene that was there stays): a waiting routine or panel never waits forever.
    [[nodiscard]] bool isDone() const override { return done_; }
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    friend class SceneLoader;
    float progress_ = 0;
    bool done_ = false;
    std::string error_;
};

} // namespace engine
