#include "game/data/Rewards.hpp"

#include <array>
#include <map>
#include <string>

namespace game::data {

namespace {

// Function-local, so a folder may fill its rows from any registration, whatever the order
// in which the process builds its statics.
std::map<std::string, Rewards::Grant, std::less<>>& grants() {
    static std::map<std::string, Rewards::Grant, std::less<>> table;
    return table;
}

// One music row per controller, indexed by it: menu, run, match, the order the facade
// stops and starts them in.
constexpr std::size_t kControllers = 3;

std::array<Rewards::Music, kControllers>& musicRows() {
    static std::array<Rewards::Music, kControllers> rows;
    return rows;
}

Rewards::Music& row(Rewards::Controller controller) {
    static_assert(static_cast<std::size_t>(Rewards::Controller::match) + 1 == kControllers);
    return musicRows()[static_cast<std::size_t>(controller)];
}

bool live(const Rewards::Music& music) {
    return music.exists && music.exists();
}

} // namespace

void Rewards::setGrant(std::string_view type, Grant grant) {
    auto& table = grants();
    if (!grant) {
        if (auto it = table.find(type); it != table.end())
            table.erase(it);
        return;
    }
    table.insert_or_assign(std::string(type), std::move(grant));
}

Rewards::Grant Rewards::grant(std::string_view type) {
    const auto& table = grants();
    auto it = table.find(type);
    return it != table.end() ? it->second : Grant{};
}

void Rewards::setMusic(Controller controller, Music music) {
    row(controller) = std::move(music);
}

Rewards::Music Rewards::music(Controller controller) {
    return row(controller);
}

void Rewards::stopMusic() {
    for (const Music& m : musicRows())
        if (live(m) && m.stopSound)
            m.stopSound();
}

void Rewards::startMusic() {
    for (const Music& m : musicRows())
        if (live(m) && m.startSound)
            m.startSound();
}

} // namespace game::data
