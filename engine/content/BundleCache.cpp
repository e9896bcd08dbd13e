/*
 * Fetches a bundle by address and version, from a disk cache when it can and otherwise through
 * libcurl. A download is collected in memory and, with caching on, also written to a temporary
 * file, which is renamed to its cache name only once the text has parsed. Failing to open or
 * rename a cache file adds a warning, while a write error during the transfer fails the fetch.
 * Progress and cancelling go through the FetchControl, which curl's callbacks reach by way of the
 * Transfer.
 */
#include "engine/content/BundleCache.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/platform/SharedLibrary.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace engine {

DownloadSettings DownloadSettings::defaults() {
    DownloadSettings s;
    if (auto base = userCacheDir(); !base.empty())
        s.cacheDir = base / "bundles";
    return s;
}

namespace {

// clearBundleCache() recognises the cache's files by these two marks; after a change it would
// leave files with the old ones behind.
constexpr const char* cacheSuffix = ".bundle";
constexpr const char* partialMark = ".part.";

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    // Room for 16 digits and the terminator. Leading zeros are kept, so a cache name has at least
    // the 16 characters that clearBundleCache() asks for.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string cacheKey(const std::string& url, std::uint32_t version) {
    // The extra byte is the string's terminating zero, hashed as a separator: without it "a1" with
    // version 2 and "a" with version 12 would both hash "a12". The address's hash is the starting
    // value for the version's.
    return hex(fnv1a(std::to_string(version), fnv1a(std::string_view(url.data(), url.size() + 1))));
}

// The scheme before "://", lower case; empty when there is none.
std::string schemeOf(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos)
        return {};
    std::string s = url.substr(0, colon);
    // The cast matters because tolower is undefined for the negative values a plain char can hold.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string shown(const std::string& url) {
    return url.size() > 200 ? url.substr(0, 200) + "..." : url;
}

bool readWhole(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = std::move(text).str();
    return bool(in) || in.eof();
}

// libcurl, loaded at the first transfer rather than linked: with its TLS, LDAP and Kerberos
// libraries it is some twenty libraries that every start would map and relocate, while the
// shipped bundles are files of the assets folder that never reach it.
struct CurlLibrary {
    // decltype takes the signature from curl's header without using the symbol, so these members
    // need nothing linked.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    std::string error; // why it did not load; empty once loaded

    CurlLibrary() {
        SharedLibrary lib("libcurl.so.4");
        lib.bind(globalInit, "curl_global_init");
        lib.bind(easyInit, "curl_easy_init");
        lib.bind(easyCleanup, "curl_easy_cleanup");
        lib.bind(easySetopt, "curl_easy_setopt");
        lib.bind(easyPerform, "curl_easy_perform");
        lib.bind(easyStrerror, "curl_easy_strerror");
        lib.bind(easyGetinfo, "curl_easy_getinfo");
        error = lib.error();
        // The error test comes first, so globalInit is not called when loading or binding failed.
        if (error.empty() && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            error = "curl_global_init failed";
    }
};

// Loaded and initialised once, by whichever worker asks first.
const CurlLibrary& curl() {
    // Other threads wait here while the first one builds it. A failed load is kept as well, so
    // later transfers report the same error instead of trying again.
    static const CurlLibrary library;
    return library;
}

struct Transfer {
    std::string body;
    std::FILE* file = nullptr; // the temporary cache file, when caching
    std::uint64_t maxBytes = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    FetchControl* control = nullptr;
};

// Returning less than it was given makes curl abort with a general write error; the two flags tell
// transfer() which cause it was.
std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Counts what really arrives, since a server need not announce a size. With a limit of 1000
    // and 900 bytes held, a chunk of 100 is taken and one of 101 stops the transfer.
    if (t.body.size() + n > t.maxBytes) {
        t.tooLarge = true;
        return 0; // stops the transfer
    }
    t.body.append(data, n);
    if (t.file && std::fwrite(data, 1, n, t.file) != n) {
        t.writeFailed = true;
        return 0;
    }
    return n;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (!t.control)
        return 0;
    // curl passes 0 while the size is unknown; progress then stays where it was.
    if (total > 0)
        t.control->progress.store(std::min(1.0f, float(double(now) / double(total))));
    // A nonzero result makes curl stop with CURLE_ABORTED_BY_CALLBACK, which transfer() reports as
    // cancelled.
    return t.control->cancel.load() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl().easyCleanup(c); }
};

// One transfer into `t`; an empty string or why it failed.
std::string transfer(const std::string& url, const DownloadSettings& s, Transfer& t) {
    const CurlLibrary& lib = curl();
    if (!lib.error.empty())
        return shown(url) + ": cannot load libcurl: " + lib.error;
    std::unique_ptr<CURL, CurlDeleter> handle(lib.easyInit());
    if (!handle)
        return "cannot start a transfer for " + shown(url);
    CURL* c = handle.get();
    char errors[CURL_ERROR_SIZE] = {};
    // easySetopt is variadic, so its arguments are not converted to the type an option expects: a
    // long option needs 1L rather than 1, and the size limit a curl_off_t.
    lib.easySetopt(c, CURLOPT_URL, url.c_str());
    lib.easySetopt(c, CURLOPT_ERRORBUFFER, errors);
    lib.easySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A server may send us on to another server, never to a local file.
    lib.easySetopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easySetopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // libcurl reads -1 as no limit, so a negative setting is raised to 0 redirects.
    lib.easySetopt(c, CURLOPT_MAXREDIRS, long(std::max(0, s.maxRedirects)));
    lib.easySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.easySetopt(c, CURLOPT_NOSIGNAL, 1L); // worker threads: no alarm signals
    lib.easySetopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeout * 1000));
    // Zero leaves the total time unlimited; the low-speed pair below can still end a stalled
    // transfer.
    if (s.totalTimeout > 0)
        lib.easySetopt(c, CURLOPT_TIMEOUT_MS, long(s.totalTimeout * 1000));
    lib.easySetopt(c, CURLOPT_LOW_SPEED_LIMIT, s.lowSpeedLimit);
    lib.easySetopt(c, CURLOPT_LOW_SPEED_TIME, s.lowSpeedTime);
    lib.easySetopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(s.maxBytes));
    lib.easySetopt(c, CURLOPT_USERAGENT, "fusetag-bundles");
    lib.easySetopt(c, CURLOPT_WRITEFUNCTION, onWrite);
    lib.easySetopt(c, CURLOPT_WRITEDATA, &t);
    lib.easySetopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    lib.easySetopt(c, CURLOPT_XFERINFODATA, &t);
    // Without this curl does not call onProgress, and cancelling would have no effect.
    lib.easySetopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = lib.easyPerform(c);
    const std::string where = shown(url) + ": ";
    // The flags are looked at before the general rc test, because after a stop in onWrite rc says
    // only that writing failed.
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return where + "the bundle is larger than the limit of " + std::to_string(s.maxBytes) +
               " bytes";
    if (t.writeFailed)
        return where + "cannot write the cache file";
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return where + "download cancelled";
    if (rc != CURLE_OK)
        return where + lib.easyStrerror(rc) + (errors[0] ? std::string(" (") + errors + ")" : "");
    long status = 0;
    lib.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
    const std::string scheme = schemeOf(url);
    // curl counts a 404 page as a successful transfer, so the status is checked here. A file
    // address has no HTTP status and is left out.
    if ((scheme == "http" || scheme == "https") && (status < 200 || status > 299))
        return where + "the server answered HTTP " + std::to_string(status);
    return {};
}

std::filesystem::path partialFile(const std::filesystem::path& final) {
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep simultaneous downloads of one bundle apart, across processes and
    // threads. Staying in the cache folder lets the later rename work within one directory.
    return final.string() + partialMark + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1));
}

} // namespace

std::filesystem::path bundleCacheFile(const std::filesystem::path& cacheDir, const std::string& url,
                                      std::uint32_t version) {
    return cacheDir / (cacheKey(url, version) + cacheSuffix);
}

// A cache hit returns before any transfer, so content changed at the same address shows up only
// under a new version, for file addresses too. control may be null.
FetchResult fetchBundle(const std::string& url, std::uint32_t version,
                        const DownloadSettings& settings, FetchControl* control) {
    FetchResult out;
    const std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "file") {
        out.error = "\"" + shown(url) +
                    "\" is not a bundle address: only http://, https:// "
                    "and file:// addresses are fetched";
        return out;
    }
    std::error_code ec;
    std::filesystem::path cached;
    if (!settings.cacheDir.empty()) {
        cached = bundleCacheFile(settings.cacheDir, url, version);
        if (std::filesystem::exists(cached, ec)) {
            std::string text;
            BundleParse parsed;
            if (readWhole(cached, text))
                parsed = parseAssetBundle(text, url);
            else
                parsed.error = "cannot read it";
            if (parsed.ok()) {
                out.bundle = std::move(parsed.bundle);
                out.fromCache = true;
                if (control)
                    control->progress.store(1);
                return out;
            }
            out.warnings.push_back("Bundle cache: the entry " + cached.string() + " for " +
                                   shown(url) + " (version " + std::to_string(version) +
                                   ") no longer parses (" + parsed.error +
                                   "); removed, fetching it again.");
            std::filesystem::remove(cached, ec);
        }
        std::filesystem::create_directories(settings.cacheDir, ec);
    }

    Transfer t;
    t.maxBytes = settings.maxBytes;
    t.control = control;
    std::filesystem::path partial;
    if (!cached.empty()) {
        partial = partialFile(cached);
        t.file = std::fopen(partial.c_str(), "wb");
        if (!t.file)
            out.warnings.push_back("Bundle cache: cannot write in " + settings.cacheDir.string() +
                                   "; " + shown(url) + " is not cached.");
    }
    std::string err = transfer(url, settings, t);
    // Closing flushes the last buffered bytes and can fail, so it counts as part of the writing.
    // It runs after a failed transfer too; from here on t.file only tells that a temporary file
    // was made.
    if (t.file && std::fclose(t.file) != 0 && err.empty())
        err = shown(url) + ": cannot write the cache file";
    BundleParse parsed;
    if (err.empty()) {
        parsed = parseAssetBundle(t.body, url);
        err = parsed.error;
    }
    if (!err.empty()) {
        // Nothing of a failed download stays: the cache is as it was.
        if (t.file)
            std::filesystem::remove(partial, ec);
        out.error = std::move(err);
        return out;
    }
    if (t.file) {
        // On POSIX a rename replaces the entry in one step, so another reader finds a complete
        // file or none. If it fails, the bundle in memory is still delivered.
        std::filesystem::rename(partial, cached, ec);
        if (ec) {
            out.warnings.push_back("Bundle cache: cannot keep " + shown(url) + " (" + ec.message() +
                                   ").");
            std::filesystem::remove(partial, ec);
        }
    }
    out.bundle = std::move(parsed.bundle);
    if (control)
        control->progress.store(1);
    return out;
}

std::string clearBundleCache(const std::filesystem::path& cacheDir) {
    if (cacheDir.empty())
        return {};
    std::error_code ec;
    if (!std::filesystem::exists(cacheDir, ec))
        return {};
    std::string failed;
    for (const auto& entry : std::filesystem::directory_iterator(cacheDir, ec)) {
        const std::string name = entry.path().filename().string();
        // Other files in the folder are left alone. The partial mark is searched for anywhere
        // because a process id and counter follow it, as in ".bundle.part.4242.0".
        const bool ours = name.size() >= 16 && (name.ends_with(cacheSuffix) ||
                                                name.find(partialMark) != std::string::npos);
        if (!ours)
            continue;
        std::error_code rm;
        std::filesystem::remove(entry.path(), rm);
        // The first failure is kept for the report while the loop goes on removing the rest.
        if (rm && failed.empty())
            failed = "cannot remove " + entry.path().string() + ": " + rm.message();
    }
    if (ec && failed.empty())
        failed = "cannot list " + cacheDir.string() + ": " + ec.message();
    return failed;
}

} // namespace engine
