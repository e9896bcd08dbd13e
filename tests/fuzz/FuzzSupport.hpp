// What the fuzz targets share: one private temporary folder per process with a copy of the
// repository's assets, and one headless engine with every module and game type, made once.
#pragma once

#include "engine/core/frame/Engine.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fuzz {

// This process's folder under the system's temporary folder, removed at exit. The
// navigation cache (XDG_CACHE_HOME) points into it, so nothing is written elsewhere.
[[nodiscard]] const std::filesystem::path& tempDir();

// <tempDir>/assets: a copy of the repository's assets/, so a target may replace a file.
[[nodiscard]] const std::filesystem::path& assetsDir();

// Replaces `file` with `bytes`.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// The engine of the process: headless, modules installed, game types registered, in-memory
// preferences, no trace kept, assets from assetsDir().
[[nodiscard]] engine::Engine& engine();

// For LLVMFuzzerInitialize, which runs before libFuzzer reads its flags: writes every
// registered component type, field and operation name to a dictionary and adds it to the
// command line (-dict), so that mutations try the names scene files use. A -dict given on
// the command line wins.
void useRegistryDictionary(int* argc, char*** argv);

// Ends every object (kept ones too) and forgets the prefabs read, the preferences and
// class-wide state, so that no input depends on the ones before it.
void freshWorld();

// The fuzzer's bytes as text.
[[nodiscard]] inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzz
