/*
 * A LoadLevel call shows the panel and starts a coroutine that waits and then stores the
 * background load in a. Until that is set, update does nothing and the panel keeps the empty state
 * from onEnable; afterwards update polls the load every frame and destroys the panel's object once
 * it is done.
 */
#include "game/loading/Loading.hpp"

#include "engine/core/object/GameObject.hpp"

#include <sstream>
#include <utility>

namespace game::loading {

std::string counterText(float progress) {
    // Single precision on purpose: the text shows what the float holds (12.34567, not
    // 12.345670461654663).
    const float percent = progress * 100.0f;
    std::ostringstream out; // the global locale, so its decimal separator
    out.precision(7);
    out << percent;
    std::string text = out.str();
    // Only longer texts are cut, because resize would pad a shorter one with null characters: 0.5
    // gives "50" and stays as it is.
    if (text.size() > 4)
        text.resize(4);
    return text + " %";
}

void Loading::LoadLevel(std::string level, float delay) {
    gameObject().setActive(true);
    // The name is moved into the coroutine's own by-value parameter, so it outlives this call
    // during the wait.
    startCoroutine(loadRoutine(std::move(level), delay));
}

void Loading::LoadLevel(int level, float delay) {
    gameObject().setActive(true);
    startCoroutine(loadRoutine(level, delay));
}

engine::Coroutine Loading::loadRoutine(std::variant<std::string, int> level, float delay) {
    co_await engine::waitForSeconds(delay);
    // The visitor picks the loadSceneAsync overload for whichever of name or build index the
    // variant holds.
    a = std::visit([](const auto& scene) { return engine::SceneManager::loadSceneAsync(scene); },
                   level);
}

void Loading::onEnable() {
    if (loadingBar)
        loadingBar->setFillAmount(0);
    if (LoadingCounter)
        LoadingCounter->setText("0 %");
}

void Loading::update() {
    if (!a)
        return;
    const float progress = a->progress();
    if (loadingBar)
        loadingBar->setFillAmount(progress);
    if (LoadingCounter)
        LoadingCounter->setText(counterText(progress));
    if (a->isDone())
        engine::destroy(gameObject());
}

} // namespace game::loading
