/*
 * Starts bundle fetches on a thread of their own and hands back a handle to follow them. start()
 * registers the handle with the current engine's ContentSystem, whose settings also serve
 * settings() and clearCache(). The thread writes only to the Worker, never to the handle.
 */
#include "engine/content/BundleDownload.hpp"

#include "engine/content/ContentSystem.hpp"
#include "engine/content/detail/DownloadWorker.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"

#include <cassert>

namespace engine {

namespace {
ContentSystem* contentSystem() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<ContentSystem>() : nullptr;
}
} // namespace

std::shared_ptr<BundleDownload> BundleDownload::start(std::string url, std::uint32_t version) {
    std::shared_ptr<BundleDownload> d(new BundleDownload());
    d->url_ = std::move(url);
    d->version_ = version;
    ContentSystem* content = contentSystem();
    // Without the module the caller still gets a handle, already done and carrying the error,
    // never null.
    if (!content) {
        d->error_ = "bundles cannot be fetched: the content module is not installed";
        d->done_ = true;
        Log::error(d->error_);
        return d;
    }
    d->worker_ = std::make_shared<Worker>();
    // The thread keeps its own copies, so it never reaches back into the handle.
    d->worker_->thread = std::thread(
        [worker = d->worker_.get(), url = d->url_, version, settings = content->settings()] {
            worker->result = fetchBundle(url, version, settings, &worker->control);
            // Stored last, with release order: a reader that loads true with acquire order sees
            // the complete result.
            worker->finished.store(true, std::memory_order_release);
        });
    content->add(d);
    return d;
}

void BundleDownload::release() {
    // Only a request: the thread may run on, and the destructor joins it.
    if (worker_)
        worker_->control.cancel.store(true);
    bundle_.reset();
}

BundleDownload::~BundleDownload() {
    if (worker_) {
        // Cancelling first keeps join() from waiting out a whole transfer, up to 120 s by default.
        worker_->control.cancel.store(true);
        worker_->join();
    }
}

DownloadSettings& BundleDownload::settings() {
    ContentSystem* content = contentSystem();
    assert(content && "no content module: create the engine with installModules");
    return content->settings();
}

bool BundleDownload::clearCache() {
    const std::string err = clearBundleCache(settings().cacheDir);
    if (!err.empty())
        Log::error("Bundle cache not cleared: " + err);
    return err.empty();
}

} // namespace engine
