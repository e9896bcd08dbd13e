// The download cache of asset bundles and the fetch behind BundleDownload: one bundle by
// address and version, from the cache when it holds that version, else over libcurl
// (http, https) or read directly (file) into a temporary file that enters the cache only
// once the whole body arrived and parses as a bundle. Runs on any thread; touches no engine.
#pragma once

#include "engine/content/AssetBundle.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// How bundles are fetched and where they are kept.
struct DownloadSettings {
    // Seconds to wait for a connection.
    float connectTimeout = 10;
    // A transfer slower than lowSpeedLimit bytes per second for lowSpeedTime seconds fails.
    long lowSpeedLimit = 1;
    long lowSpeedTime = 20;
    // Seconds for a whole transfer, redirects included; 0 means no limit.
    float totalTimeout = 120;
    // Largest body accepted, in bytes. Sized to the time-out: 32 MiB in 120 s is some
    // 2.2 Mbit/s, which a phone on a fair mobile link keeps up; a bundle much larger
    // could not arrive in time on one. Reading takes a little over this in memory.
    std::uint64_t maxBytes = std::uint64_t(32) << 20;
    // The libcurl the http and https transfers open (file addresses are read directly).
    std::string curlLibrary = "libcurl.so.4";
    // Redirects followed before giving up (to http or https only).
    int maxRedirects = 5;
    // The cache folder; empty keeps nothing. Default: <user cache>/bundles.
    std::filesystem::path cacheDir;

    [[nodiscard]] static DownloadSettings defaults();
};

// What one fetch gave: a bundle or an error, and notes for the log (written by the
// caller, on the main thread).
struct FetchResult {
    std::shared_ptr<AssetBundle> bundle;
    std::string error; // empty when there is a bundle
    bool fromCache = false;
    std::vector<std::string> warnings;
};

// Shared with a fetch in progress: its progress (0..1) and a request to stop.
struct FetchControl {
    std::atomic<float> progress{0};
    std::atomic<bool> cancel{false};
};

// Fetches `url` at cache version `version`, blocking until it is done.
[[nodiscard]] FetchResult fetchBundle(const std::string& url, std::uint32_t version,
                                      const DownloadSettings& settings,
                                      FetchControl* control = nullptr);

// The cache file of one address and version (under settings.cacheDir).
[[nodiscard]] std::filesystem::path bundleCacheFile(const std::filesystem::path& cacheDir,
                                                    const std::string& url, std::uint32_t version);

// Removes every cached bundle (and left-over partial downloads) from `cacheDir`, and
// nothing else there. Returns an empty string or what failed.
std::string clearBundleCache(const std::filesystem::path& cacheDir);

} // namespace engine
