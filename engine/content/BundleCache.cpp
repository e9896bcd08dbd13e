#include "engine/content/BundleCache.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/platform/SharedLibrary.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/stat.h>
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

// What reading a file gave: its bytes, or why not (`missing` when there is no such file).
struct FileRead {
    std::string error;
    bool missing = false;
    bool tooLarge = false;
};

// Reads a whole file of at most maxBytes. The kind and size are checked on the open file
// before anything is read: a FIFO or device in its place would block the reader or never
// end. Honours a cancel request and reports progress between chunks.
FileRead readBounded(const std::filesystem::path& file, std::uint64_t maxBytes, std::string& out,
                     FetchControl* control = nullptr) {
    FileRead r;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.missing = errno == ENOENT;
        r.error = std::string("cannot open it: ") + std::strerror(errno);
        return r;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = std::string("cannot inspect it: ") + std::strerror(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = "it is not a regular file";
        return r;
    }
    if (std::uint64_t(st.st_size) > maxBytes) {
        r.tooLarge = true;
        r.error = "it is larger than the limit of " + std::to_string(maxBytes) + " bytes";
        return r;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const auto size = std::size_t(st.st_size);
    out.clear();
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        if (control && control->cancel.load()) {
            r.error = "download cancelled";
            return r;
        }
        const ::ssize_t n =
            ::read(fd, out.data() + done, std::min<std::size_t>(size - done, 1 << 20));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = std::string("cannot read it: ") + std::strerror(errno);
            return r;
        }
        if (n == 0)
            break; // shrank while read: what is there is parsed, and refused if cut
        done += std::size_t(n);
        if (control)
            control->progress.store(float(double(done) / double(size)));
    }
    out.resize(done);
    return r;
}

// The local path of a file:// address (percent escapes decoded), or empty when the
// address names another host or an escaped NUL would cut the path short.
std::filesystem::path fileUrlPath(const std::string& url) {
    std::string rest = url.substr(url.find("://") + 3);
    const auto slash = rest.find('/');
    std::string host = rest.substr(0, slash);
    for (char& c : host)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (slash == std::string::npos || (!host.empty() && host != "localhost"))
        return {};
    std::string path;
    for (std::size_t i = slash; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            const char c = char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            if (c == '\0')
                return {};
            path += c;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

// libcurl, loaded at the first transfer rather than linked: with its TLS, LDAP and Kerberos
// libraries it is some twenty libraries that every start would map and relocate, while the
// shipped bundles are files of the assets folder, read directly, that never reach it.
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

    explicit CurlLibrary(const std::string& name) {
        SharedLibrary lib(name.c_str());
        lib.bind(globalInit, "curl_global_init");
        lib.bind(easyInit, "curl_easy_init");
        lib.bind(easyCleanup, "curl_easy_cleanup");
        lib.bind(easySetopt, "curl_easy_setopt");
        lib.bind(easyPerform, "curl_easy_perform");
        lib.bind(easyStrerror, "curl_easy_strerror");
        lib.bind(easyGetinfo, "curl_easy_getinfo");
        error = lib.error();
        if (error.empty() && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            error = "curl_global_init failed";
    }
};

// Loaded and initialised once per library name, by whichever worker asks first; kept for
// the rest of the process.
const CurlLibrary& curl(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const CurlLibrary>> loaded;
    std::lock_guard lock(mutex);
    auto& library = loaded[name];
    if (!library)
        library = std::make_unique<const CurlLibrary>(name);
    return *library;
}

// The temporary cache file of one fetch. A write that fails (a full disk) drops it: the
// body is still whole in memory, so the bundle is delivered, just not cached.
struct PartialFile {
    std::filesystem::path path;
    std::FILE* file = nullptr;
    std::string dropped; // why it was dropped; empty while it is kept

    void write(const char* data, std::size_t n) {
        if (file && std::fwrite(data, 1, n, file) != n)
            drop(std::strerror(errno));
    }
    // Closes it; false when it was dropped now or before.
    bool close() {
        if (!file)
            return false;
        std::FILE* f = file;
        file = nullptr;
        if (std::fclose(f) != 0) {
            dropped = std::strerror(errno);
            remove();
            return false;
        }
        return true;
    }
    void drop(const std::string& why) {
        if (!file)
            return;
        dropped = why;
        std::fclose(file);
        file = nullptr;
        remove();
    }
    void remove() const {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

struct Transfer {
    std::string body;
    PartialFile* partial = nullptr;
    std::uint64_t maxBytes = 0;
    bool tooLarge = false;
    // Set at the first bytes of the final answer: whether it is the bundle (a 2xx), and
    // its status. Only its bytes count as progress, so a refused answer shows none.
    bool answered = false;
    bool accepted = false;
    long status = 0;
    CURL* handle = nullptr;
    const CurlLibrary* lib = nullptr;
    FetchControl* control = nullptr;
};

std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (!t.answered) {
        t.answered = true;
        t.lib->easyGetinfo(t.handle, CURLINFO_RESPONSE_CODE, &t.status);
        // file:// never comes here; ftp and the like are refused before
        t.accepted = t.status >= 200 && t.status <= 299;
        if (!t.accepted)
            return 0; // stops the transfer: an error page is no bundle
        curl_off_t length = -1;
        t.lib->easyGetinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && std::uint64_t(length) <= t.maxBytes)
            t.body.reserve(std::size_t(length)); // no regrowth: the body's size, not twice it
    }
    if (t.body.size() + n > t.maxBytes) {
        t.tooLarge = true;
        return 0; // stops the transfer
    }
    t.body.append(data, n);
    if (t.partial)
        t.partial->write(data, n);
    return n;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (!t.control)
        return 0;
    if (t.accepted && total > 0)
        t.control->progress.store(std::min(1.0f, float(double(now) / double(total))));
    return t.control->cancel.load() ? 1 : 0;
}

struct CurlDeleter {
    const CurlLibrary* lib;
    void operator()(CURL* c) const { lib->easyCleanup(c); }
};

// One transfer into `t`; an empty string or why it failed.
std::string transfer(const std::string& url, const DownloadSettings& s, Transfer& t) {
    const CurlLibrary& lib = curl(s.curlLibrary);
    if (!lib.error.empty())
        return shown(url) + ": cannot load libcurl: " + lib.error;
    std::unique_ptr<CURL, CurlDeleter> handle(lib.easyInit(), CurlDeleter{&lib});
    if (!handle)
        return "cannot start a transfer for " + shown(url);
    CURL* c = handle.get();
    t.handle = c;
    t.lib = &lib;
    char errors[CURL_ERROR_SIZE] = {};
    lib.easySetopt(c, CURLOPT_URL, url.c_str());
    lib.easySetopt(c, CURLOPT_ERRORBUFFER, errors);
    lib.easySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A server may send us on to another server, never to a local file.
    lib.easySetopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easySetopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easySetopt(c, CURLOPT_MAXREDIRS, long(std::max(0, s.maxRedirects)));
    lib.easySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.easySetopt(c, CURLOPT_NOSIGNAL, 1L); // worker threads: no alarm signals
    lib.easySetopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeout * 1000));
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
    lib.easySetopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = lib.easyPerform(c);
    const std::string where = shown(url) + ": ";
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return where + "the bundle is larger than the limit of " + std::to_string(s.maxBytes) +
               " bytes";
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return where + "download cancelled";
    if (t.answered && !t.accepted)
        return where + "the server answered HTTP " + std::to_string(t.status);
    if (rc != CURLE_OK)
        return where + lib.easyStrerror(rc) + (errors[0] ? std::string(" (") + errors + ")" : "");
    long status = 0;
    lib.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) // an empty answer never reached onWrite
        return where + "the server answered HTTP " + std::to_string(status);
    return {};
}

// A file:// address, read directly; an empty string or why it failed.
std::string readFileUrl(const std::string& url, const DownloadSettings& s, Transfer& t) {
    const std::filesystem::path file = fileUrlPath(url);
    if (file.empty())
        return shown(url) + ": only files of this machine are read (file:///path)";
    FileRead r = readBounded(file, s.maxBytes, t.body, t.control);
    if (r.tooLarge)
        return shown(url) + ": the bundle is larger than the limit of " +
               std::to_string(s.maxBytes) + " bytes";
    if (!r.error.empty())
        return shown(url) + ": " + r.error;
    if (t.partial)
        t.partial->write(t.body.data(), t.body.size());
    return {};
}

std::filesystem::path partialFile(const std::filesystem::path& final) {
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep simultaneous downloads of one bundle apart, across processes and
    // threads. Staying in the cache folder lets the later rename work within one directory.
    return final.string() + partialMark + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1));
}

// The process id a partial file name carries ("<key>.bundle.part.<pid>.<n>"), or 0.
long partialOwner(const std::string& name) {
    const auto mark = name.find(partialMark);
    if (mark == std::string::npos)
        return 0;
    const std::string rest = name.substr(mark + std::strlen(partialMark));
    const auto dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos ||
        !std::all_of(rest.begin(), rest.begin() + std::ptrdiff_t(dot),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return 0;
    return std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
}

bool processRuns(long pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Removes the partial downloads left by processes that no longer run (killed mid-fetch),
// once per folder and process; those of running processes may still be written.
void sweepDeadPartials(const std::filesystem::path& cacheDir, std::vector<std::string>& notes) {
    static std::mutex mutex;
    static std::set<std::filesystem::path> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(cacheDir).second)
            return;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(cacheDir, ec)) {
        const std::string name = entry.path().filename().string();
        const long pid = partialOwner(name);
        if (pid <= 0 || processRuns(pid))
            continue;
        std::error_code rm;
        if (std::filesystem::remove(entry.path(), rm))
            notes.push_back("Bundle cache: removed " + name + ", left by a download that ended.");
    }
}

} // namespace

std::filesystem::path bundleCacheFile(const std::filesystem::path& cacheDir, const std::string& url,
                                      std::uint32_t version) {
    return cacheDir / (cacheKey(url, version) + cacheSuffix);
}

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
        sweepDeadPartials(settings.cacheDir, out.warnings);
        cached = bundleCacheFile(settings.cacheDir, url, version);
        std::string text;
        FileRead entry = readBounded(cached, settings.maxBytes, text);
        if (!entry.missing) {
            BundleParse parsed;
            if (entry.error.empty())
                parsed = parseOwnedAssetBundle(std::move(text), url);
            else
                parsed.error = entry.error;
            if (parsed.ok()) {
                out.bundle = std::move(parsed.bundle);
                out.fromCache = true;
                if (control)
                    control->progress.store(1);
                return out;
            }
            out.warnings.push_back(
                "Bundle cache: the entry " + cached.string() + " for " + shown(url) + " (version " +
                std::to_string(version) +
                (entry.error.empty() ? ") no longer parses (" : ") is unusable (") + parsed.error +
                "); removed, fetching it again.");
            std::filesystem::remove(cached, ec);
        }
        std::filesystem::create_directories(settings.cacheDir, ec);
    }

    Transfer t;
    t.maxBytes = settings.maxBytes;
    t.control = control;
    PartialFile partial;
    if (!cached.empty()) {
        partial.path = partialFile(cached);
        partial.file = std::fopen(partial.path.c_str(), "wb");
        if (partial.file)
            t.partial = &partial;
        else
            out.warnings.push_back("Bundle cache: cannot write in " + settings.cacheDir.string() +
                                   "; " + shown(url) + " is not cached.");
    }
    std::string err = scheme == "file" ? readFileUrl(url, settings, t) : transfer(url, settings, t);
    const bool keep = t.partial && partial.close();
    if (t.partial && !partial.dropped.empty())
        out.warnings.push_back("Bundle cache: cannot write " + partial.path.string() + " (" +
                               partial.dropped + "); " + shown(url) + " is not cached.");
    BundleParse parsed;
    if (err.empty()) {
        parsed = parseOwnedAssetBundle(std::move(t.body), url);
        err = parsed.error;
    }
    if (!err.empty()) {
        // Nothing of a failed download stays: the cache is as it was.
        if (keep)
            partial.remove();
        out.error = std::move(err);
        return out;
    }
    if (keep) {
        std::filesystem::rename(partial.path, cached, ec);
        if (ec) {
            out.warnings.push_back("Bundle cache: cannot keep " + shown(url) + " (" + ec.message() +
                                   ").");
            partial.remove();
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
