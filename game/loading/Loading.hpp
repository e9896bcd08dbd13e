// Loading: the loading panel. Asked to change scene, it shows itself, waits the given delay,
// starts loading the scene in the background and shows the load's progress on a filling bar
// and a percentage text until the scene is there; then it removes itself.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <memory>
#include <string>
#include <variant>

namespace game::loading {

class Loading : public engine::Behaviour {
public:
    // The progress bar, a horizontally filled image; its fill runs from 0 to 1.
    engine::Ref<engine::Image> loadingBar;
    // The percentage text.
    engine::Ref<engine::Text> LoadingCounter;
    // The load in progress; none until a load has been started.
    std::shared_ptr<engine::AsyncOperation> a;

    // Shows the panel's object, then waits `delay` seconds of game time and starts
    // loading the scene named `level` (or with build index `level`) in the background,
    // replacing the loaded scene. Each call runs its own wait; the load started last owns `a`.
    void LoadLevel(std::string level, float delay);
    void LoadLevel(int level, float delay);

    // Each time the panel is shown: an empty bar and "0 %".
    void onEnable() override;
    // While a load is under way: its progress on the bar and the counter; once the load is
    // done, the panel's object goes.
    void update() override;

    // The routine of one LoadLevel call: a scene by name or by build index.
    engine::Coroutine loadRoutine(std::variant<std::string, int> level, float delay);
};

// The counter's text for a progress of 0..1: the percentage in the default text form of a
// float (up to 7 significant digits, the current locale's decimal separator), cut to its
// first 4 characters, then " %". 0.1234567 gives "12.3 %".
[[nodiscard]] std::string counterText(float progress);

} // namespace game::loading
