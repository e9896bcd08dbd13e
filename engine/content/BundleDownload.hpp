// BundleDownload: one asset bundle fetched on a worker thread through the download cache,
// polled on the main thread. What the worker finds is handed over at the start of a frame
// (step 1), so progress, isDone, error and bundle change only between frames. A routine
// can `co_await` the handle like a background scene load.
#pragma once

#include "engine/content/AssetBundle.hpp"
#include "engine/content/BundleCache.hpp"
#include "engine/core/object/Coroutine.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class ContentSystem;

class BundleDownload final : public Pollable {
public:
    // Starts fetching `url` (http, https or file) at cache version `version` with the
    // running engine's settings. Main thread.
    static std::shared_ptr<BundleDownload> start(std::string url, std::uint32_t version);

    // 0..1 of the body so far; 1 once a bundle is delivered.
    [[nodiscard]] float progress() const { return progress_; }
    [[nodiscard]] bool isDone() const override { return done_; }
    // Why it failed; empty when it has not (or not yet).
    [[nodiscard]] const std::string& error() const { return error_; }
    // The delivered bundle (its scenes loadable by name), or none.
    [[nodiscard]] const std::shared_ptr<AssetBundle>& bundle() const { return bundle_; }
    // Whether the bundle came from the cache without a request.
    [[nodiscard]] bool fromCache() const { return fromCache_; }
    [[nodiscard]] const std::string& url() const { return url_; }
    [[nodiscard]] std::uint32_t version() const { return version_; }

    // Stops a running fetch and lets go of the bundle; the bundle stays loaded until its
    // own unload(). Main thread.
    void release();

    // The running engine's download settings (time-outs, size limit, cache folder).
    [[nodiscard]] static DownloadSettings& settings();
    // Empties the running engine's download cache; false (and a logged error) when a file
    // could not be removed.
    static bool clearCache();

    ~BundleDownload() override;

private:
    friend class ContentSystem;
    struct Worker;
    BundleDownload() = default;

    std::shared_ptr<Worker> worker_;
    std::string url_;
    std::uint32_t version_ = 0;
    float progress_ = 0;
    bool done_ = false;
    bool fromCache_ = false;
    std::string error_;
    std::shared_ptr<AssetBundle> bundle_;
};

} // namespace engine
