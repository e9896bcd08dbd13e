// CashOffer: an offer that pays a set amount of cash per claim (the menu's chest), as the
// other folders see it. A notice that tells the amount names the offer through this, so
// it needs nothing of the folder the offer lives in.
#pragma once

#include "engine/core/object/Behaviour.hpp"

namespace game::data {

class CashOffer : public engine::Behaviour {
public:
    // Cash one claim pays.
    [[nodiscard]] virtual int cashPaid() const = 0;
};

} // namespace game::data
