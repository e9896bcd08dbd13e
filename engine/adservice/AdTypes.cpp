/*
 * Maps the ad enums to the fixed texts used in traces, logs and settings, and reads an outcome
 * back from its text. The outcome names match what the parser accepts, so a name can be parsed
 * again; change both together.
 */
#include "engine/adservice/AdTypes.hpp"

namespace engine {

std::string_view adEventName(AdEvent event) {
    switch (event) {
    case AdEvent::Shown:
        return "shown";
    case AdEvent::Finished:
        return "finished";
    case AdEvent::Closed:
        return "closed";
    case AdEvent::Clicked:
        return "clicked";
    case AdEvent::ShowFailed:
        return "showFailed";
    case AdEvent::Loaded:
        return "loaded";
    case AdEvent::LoadFailed:
        return "loadFailed";
    case AdEvent::Purchase:
        return "purchase";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new event lacks a name.
    return "unknown";
}

std::string_view adKindName(AdKind kind) {
    switch (kind) {
    case AdKind::Banner:
        return "banner";
    case AdKind::Interstitial:
        return "interstitial";
    case AdKind::RewardedVideo:
        return "rewardedVideo";
    }
    return "unknown";
}

// The match is exact and case-sensitive: "close-early" is accepted, while "Close-Early" or an
// empty text gives nullopt, leaving the fallback to the caller.
std::optional<AdOutcome> parseAdOutcome(std::string_view text) {
    if (text == "ready")
        return AdOutcome::Ready;
    if (text == "none")
        return AdOutcome::None;
    if (text == "close-early")
        return AdOutcome::CloseEarly;
    if (text == "fail")
        return AdOutcome::Fail;
    return std::nullopt;
}

std::string_view adOutcomeName(AdOutcome outcome) {
    switch (outcome) {
    case AdOutcome::Ready:
        return "ready";
    case AdOutcome::None:
        return "none";
    case AdOutcome::CloseEarly:
        return "close-early";
    case AdOutcome::Fail:
        return "fail";
    }
    return "unknown";
}

} // namespace engine
