// The part of a BundleDownload its worker thread shares. Private to engine/content.
#pragma once

#include "engine/content/BundleDownload.hpp"

#include <atomic>
#include <thread>

namespace engine {

// Shared by the handle and its thread: the thread writes `result` and then sets
// `finished`; the main thread reads the result only after seeing it set.
struct BundleDownload::Worker {
    FetchControl control;
    FetchResult result;
    std::atomic<bool> finished{false};
    std::thread thread;

    void join() {
        if (thread.joinable())
            thread.join();
    }
};

} // namespace engine
