// The ad service's vocabulary: kinds of ad, the events it reports, banner placement and
// the fill-and-outcome setting of the simulated services (--ads).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class AdKind { Banner, Interstitial, RewardedVideo };

enum class AdEvent { Shown, Finished, Closed, Clicked, ShowFailed, Loaded, LoadFailed, Purchase };

enum class BannerPosition { Top, Bottom };

// How the simulated services fill and end their ads:
//   Ready      every ad is ready; a rewarded video reports shown, then finished after
//              five seconds of real time, then closed;
//   None       nothing is ever ready;
//   CloseEarly ads are ready; a video reports shown, then closed before its end;
//   Fail       ads are ready, but showing one reports showFailed.
enum class AdOutcome { Ready, None, CloseEarly, Fail };

// One report of the service, delivered to the handler of its kind.
struct AdReport {
    AdKind kind = AdKind::RewardedVideo;
    AdEvent event = AdEvent::Shown;
    std::string error; // empty when the service gives none
};

// "shown", "finished", "closed", "clicked", "showFailed", "loaded", "loadFailed",
// "purchase": the names the service gives its events.
[[nodiscard]] std::string_view adEventName(AdEvent event);
// "banner", "interstitial", "rewardedVideo".
[[nodiscard]] std::string_view adKindName(AdKind kind);
// "ready", "none", "close-early" or "fail"; nothing for any other text.
[[nodiscard]] std::optional<AdOutcome> parseAdOutcome(std::string_view text);
[[nodiscard]] std::string_view adOutcomeName(AdOutcome outcome);

} // namespace engine
