// The content module: the download settings and the downloads under way, handed from
// their worker threads to the main thread at the start of each frame.
#pragma once

#include "engine/content/BundleCache.hpp"
#include "engine/core/frame/Subsystem.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Engine;
class BundleDownload;

class ContentSystem final : public Subsystem {
public:
    explicit ContentSystem(bool waitForDownloads = false);
    // Stops the downloads still running and waits for their threads.
    ~ContentSystem() override;

    // Step 1: finished downloads deliver, running ones report progress.
    void beginFrame() override;

    [[nodiscard]] DownloadSettings& settings() { return settings_; }
    // When on, a frame boundary waits for the downloads under way, so each is delivered
    // at the first frame after its start and a run with fixed frame times (headless,
    // tests) gives the same trace every time. On when the engine's frame time is fixed.
    void setWaitForDownloads(bool wait) { waitForDownloads_ = wait; }
    [[nodiscard]] bool waitsForDownloads() const { return waitForDownloads_; }
    void add(std::shared_ptr<BundleDownload> download);

    // For recordings: downloads are numbered from 0 in the order they were added. At each
    // frame's start the tap hears every download under way: its progress, and whether it
    // was delivered in this frame.
    using DeliveryTap = std::function<void(std::size_t download, float progress, bool delivered)>;
    void setDeliveryTap(DeliveryTap tap) { tap_ = std::move(tap); }
    // For replays: when set, it says at each frame's start, for every download under way,
    // whether it is delivered in this frame (the frame then waits for it) and sets the
    // progress it shows (given the one it showed); waitsForDownloads() is not consulted.
    using DeliveryGate = std::function<bool(std::size_t download, float& progress)>;
    void setDeliveryGate(DeliveryGate gate) { gate_ = std::move(gate); }
    // Downloads not yet delivered.
    [[nodiscard]] std::size_t running() const { return running_.size(); }

private:
    DownloadSettings settings_;
    bool waitForDownloads_ = false;
    struct Running {
        std::shared_ptr<BundleDownload> download;
        std::size_t number = 0;
    };
    std::vector<Running> running_;
    std::size_t added_ = 0;
    DeliveryTap tap_;
    DeliveryGate gate_;
};

// Adds the content system to an engine (once).
void installContentModule(Engine& engine);

} // namespace engine
