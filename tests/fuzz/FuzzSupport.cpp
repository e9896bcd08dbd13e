#include "FuzzSupport.hpp"

#include "engine/core/base/ClassState.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/EngineInternal.hpp"
#include "engine/core/frame/SceneLoader.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/testing/Harness.hpp"
#include "game/Register.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzz {

namespace {

constexpr std::string_view kPrefix = "fusetag-fuzz.";

// A crash ends the process before exit handlers run: the folders of processes that are gone
// are removed by the next one. Names are fusetag-fuzz.<pid>.<random>.
void removeOrphans(const std::filesystem::path& parent) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        std::string pid =
            name.substr(kPrefix.size(), name.find('.', kPrefix.size()) - kPrefix.size());
        if (!pid.empty() && !std::filesystem::exists("/proc/" + pid, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        const auto parent = std::filesystem::temp_directory_path();
        removeOrphans(parent);
        std::string pattern =
            (parent / (std::string(kPrefix) + std::to_string(::getpid()) + ".XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("fuzz: mkdtemp");
            std::abort();
        }
        path = pattern;
        ::setenv("XDG_CACHE_HOME", (path / "cache").c_str(), 1);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

const std::filesystem::path& tempDir() {
    static TempDir dir;
    return dir.path;
}

const std::filesystem::path& assetsDir() {
    static const std::filesystem::path dir = [] {
        auto to = tempDir() / "assets";
        std::filesystem::copy(FUSETAG_ASSETS_DIR, to, std::filesystem::copy_options::recursive);
        return to;
    }();
    return dir;
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", file.c_str());
        std::abort();
    }
}

engine::Engine& engine() {
    // Never destroyed: at exit the engine would end its objects after the object table, a
    // static of its own, is gone. It stays reachable, so the leak check passes it by.
    static engine::testing::Harness* const harness = [] {
        engine::testing::HarnessOptions o;
        o.assetsDir = assetsDir();
        auto h = std::make_unique<engine::testing::Harness>(std::move(o));
        // A trace kept in memory would grow with every input.
        h->engine().trace().setCapture(false);
        game::registerTypes();
        return h.release();
    }();
    return harness->engine();
}

void useRegistryDictionary(int* argc, char*** argv) {
    (void)engine(); // registers the types
    std::set<std::string> words;
    for (const engine::TypeInfo* type : engine::Registry::instance().all()) {
        words.insert(type->name);
        for (const auto& field : type->fields)
            words.insert(field.name);
        for (const auto& op : type->operations)
            words.insert(op.name);
    }
    const auto file = tempDir() / "registry.dict";
    std::string text;
    for (const auto& word : words) {
        text += '"';
        for (unsigned char c : word) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += c < 0x20 || c >= 0x7f || c == '"' || c == '\\' ? std::string(hex)
                                                                   : std::string(1, char(c));
        }
        text += "\"\n";
    }
    writeFile(file, text);
    // The new command line lives as long as the process: libFuzzer keeps pointers into it.
    static std::vector<std::string> storage;
    static std::vector<char*> args;
    storage.assign(*argv, *argv + *argc);
    storage.insert(storage.begin() + 1, "-dict=" + file.string());
    for (auto& arg : storage)
        args.push_back(arg.data());
    args.push_back(nullptr);
    *argc = int(storage.size());
    *argv = args.data();
}

void freshWorld() {
    auto& scenes = engine::EngineInternal::of(engine()).scenes;
    scenes.unloadAll();
    scenes.prefabs().clear();
    engine::PlayerPrefs::deleteAll();
    engine::testing::runResets();
}

} // namespace fuzz
