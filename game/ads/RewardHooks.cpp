/*
 * Defines the hooks' static storage; each std::function in it starts empty.
 */
#include "game/ads/RewardHooks.hpp"

namespace game::ads {

RewardHooks::Music RewardHooks::run;
std::function<void()> RewardHooks::revivePlayer;
std::function<void()> RewardHooks::afterAdsStatus;

} // namespace game::ads
