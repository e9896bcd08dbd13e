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

constexpr std::array kMusicOrder = {Rewards::Controller::menu, Rewards::Controller::run,
                                    Rewards::Controller::match};

std::array<Rewards::Music, kMusicOrder.size()>& musicRows() {
    static std::array<Rewards::Music, kMusicOrder.size()> rows;
    return rows;
}

Rewards::Music& row(Rewards::Controller controller) {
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
    for (Controller c : kMusicOrder)
        if (const Music& m = row(c); live(m) && m.stopSound)
            m.stopSound();
}

void Rewards::startMusic() {
    for (Controller c : kMusicOrder)
        if (const Music& m = row(c); live(m) && m.startSound)
            m.startSound();
}

} // namespace game::data
