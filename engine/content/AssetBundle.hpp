// AssetBundle: one JSON document of extra content (a name, named prefabs and scenes by
// path), fetched by BundleDownload. Its prefabs stay usable after the bundle is unloaded;
// its scenes load by name like built scenes while it is loaded. The document is checked
// whole when read but kept as text: a prefab or scene becomes a JSON tree only when it is
// asked for, so a bundle costs about its size in memory, not the many times a tree does.
#pragma once

#include "engine/core/scene/Prefab.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
struct SceneDocument;

class AssetBundle {
public:
    AssetBundle();
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // The bundle's "name".
    [[nodiscard]] const std::string& name() const { return name_; }
    // Where it was read from (its address), as error messages name it.
    [[nodiscard]] const std::string& origin() const { return origin_; }
    // The prefab called `name`, checked the first time it is asked for. An empty Prefab,
    // with the reason in the log, when the bundle holds none, it is broken or the bundle
    // has been unloaded. What is made from it lives on after unload(). Main thread.
    [[nodiscard]] Prefab loadAsset(std::string_view name);
    // Prefab names in name order.
    [[nodiscard]] std::vector<std::string> assetNames() const;
    // Scene paths in path order; each scene loads by its file name without extension
    // ("levels/arena_night.json" loads as "arena_night"). A scene refused by the engine
    // (provideScenes) is not listed.
    [[nodiscard]] const std::vector<std::string>& allScenePaths() const { return scenePaths_; }

    // Makes the scenes loadable by name in the running engine (a download does this when
    // it delivers the bundle). A scene that would take the place of a built scene is
    // refused with an error and dropped; the others are provided. Main thread.
    void provideScenes();
    // Withdraws the scenes and lets go of the templates. Until then the scenes stay
    // loadable, even after the last handle to the bundle has gone (its owner's scene
    // may end before another scene loads one of them).
    // Objects and scenes already made from it stay. Main thread; safe to call twice.
    void unload();
    [[nodiscard]] bool isLoaded() const { return loaded_; }

private:
    friend struct BundleParser;
    struct Entry;
    struct SceneEntry;
    std::shared_ptr<const std::string> text_; // the document; entries point into it
    std::string name_;
    std::string origin_;
    std::vector<Entry> prefabs_;
    std::vector<std::string> scenePaths_;
    std::vector<SceneEntry> scenes_;
    Engine* providedTo_ = nullptr;
    bool loaded_ = true;
};

// A parsed bundle, or why the text is not one: "<origin>: <JSON path>: <reason>".
struct BundleParse {
    std::shared_ptr<AssetBundle> bundle;
    std::string error;
    [[nodiscard]] bool ok() const { return bool(bundle); }
};

// Checks a bundle document without touching any engine, so it may run on any thread.
// `origin` names the text in errors (an address or a file).
[[nodiscard]] BundleParse parseAssetBundle(std::string_view text, std::string_view origin);
// The same, taking the text over (the bundle keeps it) rather than copying it.
[[nodiscard]] BundleParse parseOwnedAssetBundle(std::string text, std::string_view origin);

} // namespace engine
