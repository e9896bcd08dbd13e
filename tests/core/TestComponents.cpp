/*
 * Supplies the bodies of the test components and registers them by name. The bodies append to
 * vectors that a test reads after running frames. registerTestTypes has to run before a scene text
 * names these types or an operation is invoked by its name.
 */
#include "TestComponents.hpp"

#include "engine/core/scene/EventFields.hpp"
#include "engine/core/scene/PrefabFields.hpp"
#include "engine/services/Time.hpp"

namespace coretest {

// Built on the first call and kept for the life of the process, so entries stay from one test to
// the next until a caller clears them.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

void Clocked::Tick() {
    ticks.push_back(engine::Time::time());
    // The push above counts this call too: with cancelAfter 2, the second Tick cancels.
    if (cancelAfter >= 0 && int(ticks.size()) >= cancelAfter)
        cancelInvoke();
    // Stands after the cancel, which would otherwise drop the new call as well.
    if (scheduleInTick)
        invoke("Other", 0.5f);
}

void Clocked::Other() {
    calls.push_back("Other@" + std::to_string(engine::Time::time()));
}

void Clocked::Chained() {
    calls.push_back("Chained");
}

engine::Coroutine Clocked::Routine() {
    calls.push_back("routine-begin");
    co_await engine::waitForSeconds(1.0f);
    calls.push_back("routine-end@" + std::to_string(engine::Time::time()));
}

void registerTestTypes() {
    auto& r = engine::Registry::instance();
    r.add<Recorder>("test.Recorder")
        .field("label", &Recorder::label)
        .field("throwInUpdate", &Recorder::throwInUpdate);
    r.add<Clocked>("test.Clocked")
        .op("Tick", &Clocked::Tick)
        .op("Other", &Clocked::Other)
        .op("Chained", &Clocked::Chained)
        .op("Routine", &Clocked::Routine);
    // Both Take overloads share one operation name; the casts choose which member pointer is
    // meant.
    r.add<Fields>("test.Fields")
        .field("number", &Fields::number)
        .field("speed", &Fields::speed)
        .field("flag", &Fields::flag)
        .field("text", &Fields::text)
        .field("offset", &Fields::offset)
        .field("colour", &Fields::colour)
        .field("numbers", &Fields::numbers)
        .field("entries", &Fields::entries)
        .field("other", &Fields::other)
        .field("recorder", &Fields::recorder)
        .field("points", &Fields::points)
        .field("prefab", &Fields::prefab)
        .field("onPoke", &Fields::onPoke)
        .op("Take", static_cast<void (Fields::*)(std::string)>(&Fields::Take))
        .op("Take", static_cast<void (Fields::*)(int)>(&Fields::Take))
        .op("Poke", &Fields::Poke);
}

} // namespace coretest
