// _MoreGames: the more-games popup of the menu; both of its buttons only close it (yes
// only while an AdsManager exists).
#pragma once

#include "engine/core/Behaviour.hpp"

namespace game::frontend {

class _MoreGames : public engine::Behaviour {
public:
    void btnYes();
    void btnNo();
};

} // namespace game::frontend
