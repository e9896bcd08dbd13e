/*
 * Carries downloads from their worker threads to the main thread. add() lists a handle; each
 * beginFrame() then either copies its progress and keeps it listed, or joins the worker, puts the
 * result into the handle and drops it. An optional gate decides when that happens, and a tap hears
 * the outcome.
 */
#include "engine/content/ContentSystem.hpp"

#include "engine/content/BundleDownload.hpp"
#include "engine/content/detail/DownloadWorker.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"

namespace engine {

ContentSystem::ContentSystem(bool waitForDownloads)
    : settings_(DownloadSettings::defaults()), waitForDownloads_(waitForDownloads) {}

ContentSystem::~ContentSystem() {
    // All workers are told to cancel before the first join, so their shutdowns overlap.
    for (auto& r : running_)
        r.download->worker_->control.cancel.store(true);
    for (auto& r : running_)
        r.download->worker_->join();
}

void ContentSystem::add(std::shared_ptr<BundleDownload> download) {
    running_.push_back({std::move(download), added_++});
}

void ContentSystem::beginFrame() {
    std::vector<Running> still;
    for (auto& running : running_) {
        auto& d = running.download;
        BundleDownload::Worker& w = *d->worker_;
        float shown = d->progress_;
        const bool due = gate_ ? gate_(running.number, shown) : waitForDownloads_;
        if (due)
            w.join();
        // Acquire makes the result written before the flag visible here. A gate that says no holds
        // back even a finished download.
        if (!w.finished.load(std::memory_order_acquire) || (gate_ && !due)) {
            d->progress_ = gate_ ? shown : w.control.progress.load();
            if (tap_)
                tap_(running.number, d->progress_, false);
            still.push_back(std::move(running));
            continue;
        }
        // Does nothing if the wait above already joined the thread.
        w.join();
        FetchResult& r = w.result;
        for (const auto& line : r.warnings)
            Log::warning(line);
        d->progress_ = gate_ ? shown : w.control.progress.load();
        d->fromCache_ = r.fromCache;
        // A cancelled download ends with an error even if its bundle arrived.
        if (w.control.cancel.load()) {
            d->error_ = r.error.empty() ? d->url_ + ": download cancelled" : r.error;
        } else if (r.bundle) {
            d->bundle_ = std::move(r.bundle);
            d->bundle_->provideScenes();
        } else {
            d->error_ = r.error;
            Log::error("Bundle download failed: " + r.error);
        }
        d->done_ = true;
        if (tap_)
            tap_(running.number, d->progress_, true);
    }
    running_ = std::move(still);
}

void installContentModule(Engine& engine) {
    if (!engine.subsystem<ContentSystem>())
        engine.addSubsystem(std::make_unique<ContentSystem>(engine.settings().fixedFrameTime));
}

} // namespace engine
