/*
 * Reads the running engine's time state afresh on each call and holds nothing itself. The scale is
 * set through the engine, and timeScale gives the game's own value, without the pause scale that
 * is kept beside it.
 */
#include "engine/services/Time.hpp"

#include "engine/core/frame/Engine.hpp"

namespace engine {

float Time::timeScale() {
    return Engine::current().time().timeScale;
}
void Time::setTimeScale(float scale) {
    Engine::current().setTimeScale(scale);
}

float Time::unscaledDeltaTime() {
    return Engine::current().time().unscaledDeltaTime;
}
double Time::time() {
    return Engine::current().time().time;
}
double Time::realtimeSinceStartup() {
    return Engine::current().time().realtime;
}
float Time::fixedDeltaTime() {
    return Engine::current().time().fixedDeltaTime;
}
std::uint64_t Time::frameCount() {
    return Engine::current().time().frameCount;
}
const WallClock& Time::wallClock() {
    return Engine::current().wallClock();
}

} // namespace engine
