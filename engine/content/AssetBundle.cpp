/*
 * Parses a bundle document into prefabs and scenes and hands them to the engine on request. The
 * parser moves the JSON values into shared templates and checks only their outer shape; a prefab's
 * contents are tried when it is first loaded. Providing the scenes records the engine they went
 * to, and unloading withdraws them only if that engine is still the current one. Unloading is
 * final, since nothing sets loaded_ back to true.
 */
#include "engine/content/AssetBundle.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/PrefabAsset.hpp"
#include "engine/core/SceneBuilder.hpp"
#include "engine/core/SceneDocument.hpp"
#include "engine/core/SceneManager.hpp"

#include <filesystem>
#include <set>

namespace engine {

// The header only declares this type, so the constructor and destructor are defaulted below it,
// where the vector of entries sees a complete type.
struct AssetBundle::Entry {
    std::string name;
    std::shared_ptr<PrefabAsset> asset;
    // Set by the first check whether it passes or fails, so a prefab is checked once.
    bool checked = false;
    std::string error; // set when the check failed
};

AssetBundle::AssetBundle() = default;
// Does not withdraw provided scenes; only unload() does that.
AssetBundle::~AssetBundle() = default;

namespace {

std::string pointerKey(const std::string& key) {
    // JSON pointer escaping, so the path in an error names the key exactly.
    std::string out;
    // Going character by character cannot escape an inserted ~ a second time: "a/b~c" becomes
    // "a~1b~0c".
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// "levels/arena.json" -> "arena"
std::string sceneNameOf(const std::string& path) {
    // Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole path is
    // taken.
    std::string file = path.substr(path.find_last_of('/') + 1);
    // Only the last extension goes, so "arena.night.json" gives "arena.night". A dot in first
    // place is kept, so ".json" does not become an empty name.
    if (auto dot = file.rfind('.'); dot != std::string::npos && dot > 0)
        file.resize(dot);
    return file;
}

} // namespace

struct BundleParser {
    std::string origin;

    std::string fail(const std::string& path, const std::string& reason) const {
        return origin + ": " + path + ": " + reason;
    }

    // Stops at the first problem and reports it with its JSON path. The result's bundle is set
    // only after both sections have been read, so a failed parse does not hand out a half-filled
    // one.
    BundleParse parse(std::string_view text) const {
        BundleParse out;
        JsonFile f = parseJson(text);
        if (!f.ok()) {
            out.error = fail("/", f.error);
            return out;
        }
        nlohmann::json& doc = f.value; // its parts are moved into the bundle
        if (!doc.is_object()) {
            out.error = fail("/", "expected an object with \"name\", \"prefabs\" and "
                                  "\"scenes\", got " +
                                      jsonExcerpt(doc));
            return out;
        }
        // Refusing unknown keys turns a misspelt "prefab" into an error instead of a bundle that
        // silently lacks its prefabs.
        for (const auto& [key, value] : doc.items())
            if (key != "name" && key != "prefabs" && key != "scenes") {
                out.error = fail("/" + pointerKey(key),
                                 "unknown key (a bundle has \"name\", \"prefabs\", \"scenes\")");
                return out;
            }
        auto bundle = std::make_shared<AssetBundle>();
        bundle->origin_ = origin;
        auto name = doc.find("name");
        if (name == doc.end() || !name->is_string() || name->get<std::string>().empty()) {
            out.error = fail("/name", "expected the bundle's name as a non-empty text, got " +
                                          (name == doc.end() ? "nothing" : jsonExcerpt(*name)));
            return out;
        }
        bundle->name_ = name->get<std::string>();
        if (auto err = readPrefabs(doc, *bundle); !err.empty()) {
            out.error = err;
            return out;
        }
        if (auto err = readScenes(doc, *bundle); !err.empty()) {
            out.error = err;
            return out;
        }
        out.bundle = std::move(bundle);
        return out;
    }

    // The section is optional, and an empty string means success. The values are moved out of doc,
    // so they cannot be read from it afterwards.
    std::string readPrefabs(nlohmann::json& doc, AssetBundle& bundle) const {
        auto prefabs = doc.find("prefabs");
        if (prefabs == doc.end())
            return {};
        if (!prefabs->is_object())
            return fail("/prefabs",
                        "expected an object of prefabs by name, got " + jsonExcerpt(*prefabs));
        for (auto it = prefabs->begin(); it != prefabs->end(); ++it) {
            const std::string& key = it.key();
            nlohmann::json& value = it.value();
            const std::string at = "/prefabs/" + pointerKey(key);
            if (key.empty())
                return fail(at, "a prefab needs a name");
            if (!value.is_object())
                return fail(at, "expected a prefab object, got " + jsonExcerpt(value));
            auto asset = std::make_shared<PrefabAsset>();
            asset->name = key;
            // Origin and JSON path together, such as "extra.json#/prefabs/Crate"; loadAsset()
            // passes it on to the SceneBuilder.
            asset->file = origin + "#" + at;
            asset->root = std::move(value);
            bundle.prefabs_.push_back({key, std::move(asset), false, {}});
        }
        return {};
    }

    std::string readScenes(nlohmann::json& doc, AssetBundle& bundle) const {
        auto scenes = doc.find("scenes");
        if (scenes == doc.end())
            return {};
        if (!scenes->is_object())
            return fail("/scenes",
                        "expected an object of scenes by path, got " + jsonExcerpt(*scenes));
        std::set<std::string> names;
        for (auto it = scenes->begin(); it != scenes->end(); ++it) {
            const std::string& path = it.key();
            nlohmann::json& value = it.value();
            const std::string at = "/scenes/" + pointerKey(path);
            const std::string sceneName = sceneNameOf(path);
            if (auto bad = assetNameError(sceneName); !bad.empty())
                return fail(at, "the path gives no scene name: " + bad);
            // Scenes load by name, not by path, so "day/arena.json" and "night/arena.json" would
            // clash and the bundle is refused.
            if (!names.insert(sceneName).second)
                return fail(at, "a second scene named \"" + sceneName + "\"");
            // The contains() test must come before the [] lookup, which on a non-const value adds
            // a missing key. An error also quotes the value, so this has to happen before the move
            // below.
            if (!value.is_object() || !value.contains("objects") || !value["objects"].is_array())
                return fail(at, "expected a scene document with an \"objects\" list, got " +
                                    jsonExcerpt(value));
            auto scene = std::make_shared<SceneDocument>();
            scene->name = sceneName;
            scene->file = origin + "#" + at;
            scene->value = std::move(value);
            bundle.scenePaths_.push_back(path);
            bundle.scenes_.push_back(std::move(scene));
        }
        return {};
    }
};

BundleParse parseAssetBundle(std::string_view text, std::string_view origin) {
    return BundleParser{std::string(origin)}.parse(text);
}

Prefab AssetBundle::loadAsset(std::string_view name) {
    if (!loaded_) {
        Log::error("Asset bundle '" + name_ + "' is unloaded; cannot load '" + std::string(name) +
                   "' from it.");
        return {};
    }
    for (Entry& e : prefabs_) {
        if (e.name != name)
            continue;
        if (!e.checked) {
            // Built once into a scratch scene, as built prefabs are, so a broken one is
            // refused here rather than half made in the scene.
            e.checked = true;
            Scene scratch("bundle prefab check", -1);
            SceneBuilder builder(scratch, e.asset->file);
            GameObject* root = nullptr;
            // The message is kept, so later requests for a broken prefab log the same reason
            // without building it again.
            e.error = builder.buildPrefab(*e.asset, nullptr, root);
        }
        if (!e.error.empty()) {
            Log::error("Prefab '" + e.name + "' of asset bundle '" + name_ +
                       "' is unusable: " + e.error);
            return {};
        }
        // Passes on the shared template, not the entry, so the prefab does not depend on the list
        // that unload() clears.
        return Prefab(e.asset);
    }
    Log::error("Asset bundle '" + name_ + "' holds no prefab named '" + std::string(name) + "'.");
    return {};
}

std::vector<std::string> AssetBundle::assetNames() const {
    std::vector<std::string> names;
    for (const Entry& e : prefabs_)
        names.push_back(e.name);
    return names;
}

void AssetBundle::provideScenes() {
    // A set providedTo_ marks the scenes as handed over, so a second call does not provide them
    // twice.
    if (!loaded_ || providedTo_)
        return;
    providedTo_ = &Engine::current();
    for (const auto& scene : scenes_)
        SceneManager::provideScene(scene);
}

void AssetBundle::unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    // Only the engine the scenes went to knows them; after it has gone there is nothing
    // to withdraw.
    if (providedTo_ && Engine::tryCurrent() == providedTo_)
        for (const auto& scene : scenes_)
            SceneManager::withdrawScene(*scene);
    providedTo_ = nullptr;
    prefabs_.clear();
    // Cleared only after the withdrawal above, which walks this list. scenePaths_ is kept, so
    // allScenePaths() still answers after unloading.
    scenes_.clear();
}

} // namespace engine
