// Input scripts: the text read as `--input` reads it, then played into the input system
// at moments from the first frames to far beyond any game's length.
#include "FuzzSupport.hpp"

#include "engine/input/InputScript.hpp"
#include "engine/input/InputSystem.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)fuzz::engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::InputSystem& input = *fuzz::engine().subsystem<engine::InputSystem>();
    // Fingers and keys the last input left down would pile up and change what this one does.
    input.beginFrame();
    input.state().reset();
    engine::InputScript script = engine::InputScript::fromText(fuzz::text(data, size), "fuzz");
    double now = 0;
    for (int frame = 0; frame < 200 && !script.finished(); ++frame) {
        script.advance(now, input);
        input.beginFrame(); // the queued events become the input state
        now = frame < 120 ? now + 1.0 / 60.0 : now * 2;
    }
    return 0;
}
