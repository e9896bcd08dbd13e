/*
 * Forwards preference reads and writes to the running engine's store and keeps no copy here. The
 * store answers a refused write or a failed flush with a non-empty message, which is logged rather
 * than returned, so callers are not told of it.
 */
#include "engine/services/PlayerPrefs.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/Engine.hpp"

namespace engine {

// The default is handed back when the store has no integer to give; it is not written to the
// store.
int PlayerPrefs::getInt(std::string_view key, int defaultValue) {
    return Engine::current().prefs().getInt(key).value_or(defaultValue);
}

void PlayerPrefs::setInt(std::string_view key, int value) {
    Engine& e = Engine::current();
    // Checked before tracing, so a refused value leaves an error in the log and no "pref" event.
    if (auto bad = e.prefs().set(std::string(key), std::int32_t(value)); !bad.empty()) {
        Log::error("PlayerPrefs.setInt: " + bad);
        return;
    }
    e.trace().emit("pref", {{"key", std::string(key)}, {"value", value}});
}

std::string PlayerPrefs::getString(std::string_view key, std::string_view defaultValue) {
    auto v = Engine::current().prefs().getString(key);
    return v ? *v : std::string(defaultValue);
}

void PlayerPrefs::setString(std::string_view key, std::string_view value) {
    Engine& e = Engine::current();
    if (auto bad = e.prefs().set(std::string(key), std::string(value)); !bad.empty()) {
        Log::error("PlayerPrefs.setString: " + bad);
        return;
    }
    e.trace().emit("pref", {{"key", std::string(key)}, {"value", std::string(value)}});
}

bool PlayerPrefs::hasKey(std::string_view key) {
    return Engine::current().prefs().hasKey(key);
}

void PlayerPrefs::deleteKey(std::string_view key) {
    Engine::current().prefs().deleteKey(key);
}

void PlayerPrefs::deleteAll() {
    Engine::current().prefs().deleteAll();
}

void PlayerPrefs::save() {
    if (auto err = Engine::current().prefs().flush(); !err.empty())
        Log::error("Could not write the preference file: " + err);
}

} // namespace engine
