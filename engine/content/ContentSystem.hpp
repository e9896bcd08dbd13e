// The content module: the download settings and the downloads under way, handed from
// their worker threads to the main thread at the start of each frame.
#pragma once

#include "engine/content/BundleCache.hpp"
#include "engine/core/Subsystem.hpp"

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
    // Downloads not yet delivered.
    [[nodiscard]] std::size_t running() const { return running_.size(); }

private:
    DownloadSettings settings_;
    bool waitForDownloads_ = false;
    std::vector<std::shared_ptr<BundleDownload>> running_;
};

// Adds the content system to an engine (once).
void installContentModule(Engine& engine);

} // namespace engine
