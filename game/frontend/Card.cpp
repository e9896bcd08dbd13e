/*
 * Orders cards by comparing ids rather than subtracting them, so extreme values cannot overflow.
 */
#include "game/frontend/Card.hpp"

namespace game::frontend {

int Card::CompareTo(const engine::Object* other) const {
    const auto* card = dynamic_cast<const Card*>(other);
    if (!card)
        return 0;
    return id < card->id ? -1 : (id > card->id ? 1 : 0);
}

} // namespace game::frontend
