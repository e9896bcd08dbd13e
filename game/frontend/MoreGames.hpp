// MoreGames: the more-games popup of the menu; both of its buttons only close it (yes
// only while an AdsManager exists). Registered as "frontend._MoreGames", the name its
// scene uses; a leading underscore and capital is reserved in C++.
#pragma once

#include "engine/core/object/Behaviour.hpp"

namespace game::frontend {

class MoreGames : public engine::Behaviour {
public:
    void btnYes();
    void btnNo();
};

} // namespace game::frontend
