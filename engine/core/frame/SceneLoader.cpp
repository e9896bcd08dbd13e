/*
 * Reads scenes from JSON files or provided documents and swaps them in as the active scene, beside
 * a kept scene that survives the swap. Requests are checked and queued first; activateRequested
 * later carries them out, while loadNow loads at once. Both ways end in loadDocument, which builds
 * the new scene completely before it unloads the old one, then wakes its objects. Errors come back
 * as text, with an empty string for success. The world's object lists hold raw pointers, so
 * unloading clears those before it frees objects.
 */
#include "engine/core/frame/SceneLoader.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/EngineInternal.hpp"
#include "engine/core/frame/Subsystem.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/scene/Prefab.hpp"
#include "engine/core/scene/SceneBuilder.hpp"

#include <algorithm>

namespace engine {

// Both scenes exist from the start, with -1 as the index of a scene outside the build list.
SceneLoader::SceneLoader(EngineInternal& world)
    : world_(world), kept_(std::make_unique<Scene>("DontDestroyOnLoad", -1)),
      active_(std::make_unique<Scene>("", -1)) {}

// The explicit resets fix the order, kept objects before the active scene's, whatever order the
// members are declared in.
SceneLoader::~SceneLoader() {
    kept_.reset();
    active_.reset();
}

std::string SceneLoader::loadBuildList() {
    auto file = world_.assetsDir() / "build.json";
    JsonFile f = readJsonFile(file);
    if (!f.ok())
        return file.string() + ": " + f.error;
    const auto& j = f.value;
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
        return file.string() + ": /scenes: expected a list of scene names";
    buildList_.clear();
    for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
        const auto& s = j["scenes"][i];
        if (!s.is_string())
            return file.string() + ": /scenes/" + std::to_string(i) + ": expected a scene name";
        buildList_.push_back(s.get<std::string>());
    }
    if (j.contains("identifier") && j["identifier"].is_string())
        identifier_ = j["identifier"].get<std::string>();
    // The default is the first entry, or empty for an empty list. With scenes "a" and "b",
    // firstScene "b" picks "b", and leaving it out picks "a". The check below needs the list
    // already filled.
    firstScene_ = buildList_.empty() ? std::string() : buildList_.front();
    if (j.contains("firstScene")) {
        if (!j["firstScene"].is_string() || buildIndexOf(j["firstScene"].get<std::string>()) < 0)
            return file.string() + ": /firstScene: expected a scene of the list, got " +
                   jsonExcerpt(j["firstScene"]);
        firstScene_ = j["firstScene"].get<std::string>();
    }
    return {};
}

// Returns the first match if a name is listed twice, and -1 if it is absent.
int SceneLoader::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name)
            return int(i);
    return -1;
}

// Skips the queue: the scene has been replaced, or the error is known, when this returns.
std::string SceneLoader::loadNow(std::string_view name) {
    SceneRequest r;
    r.name = std::string(name);
    r.buildIndex = buildIndexOf(name);
    return load(r);
}

// Only checks and queues; the running scene is untouched until activateRequested. An empty name
// means the request goes by build index, otherwise the name decides and the index is worked out
// from it.
void SceneLoader::request(SceneRequest request) {
    // A refused request loads nothing; a background one still ends, with the reason.
    auto refuse = [&request](const std::string& why) {
        Log::error(why);
        if (request.async)
            finish(*request.async, why);
    };
    if (request.name.empty()) {
        if (request.buildIndex < 0 || request.buildIndex >= int(buildList_.size())) {
            refuse("Scene with build index " + std::to_string(request.buildIndex) +
                   " couldn't be loaded because it is not in the build list.");
            return;
        }
        request.name = buildList_[std::size_t(request.buildIndex)];
    } else {
        if (auto bad = assetNameError(request.name); !bad.empty()) {
            refuse("Scene refused: " + bad);
            return;
        }
        request.buildIndex = buildIndexOf(request.name);
        // With an error code, exists reports a failed lookup as false instead of throwing. A scene
        // outside the build list is still accepted if it is provided or has a file, and keeps
        // index -1.
        std::error_code ec;
        if (request.buildIndex < 0 && !provided(request.name) &&
            !std::filesystem::exists(world_.assetsDir() / "scenes" / (request.name + ".json"),
                                     ec)) {
            refuse("Scene '" + textExcerpt(request.name) +
                   "' couldn't be loaded because it is not in the build list.");
            return;
        }
    }
    if (request.async)
        asyncLoads_.push_back(std::move(request));
    else
        pending_ = std::move(request); // the last request of a frame wins
}

// A failed operation is done too, but its progress stays where it was: 0.9 if the read worked and
// the build then failed. Callers must look at the error to tell the two endings apart.
void SceneLoader::finish(AsyncOperation& op, std::string error) {
    if (error.empty())
        op.progress_ = 1.0f;
    op.error_ = std::move(error);
    op.done_ = true;
}

std::string SceneLoader::load(SceneRequest& request) {
    // A background request was read on an earlier call and already carries its document, so it
    // goes straight to building.
    if (!request.document)
        if (auto err = read(request); !err.empty())
            return err;
    return loadDocument(*request.document, request.name, request.file);
}

std::string SceneLoader::read(SceneRequest& request) {
    if (auto bad = assetNameError(request.name); !bad.empty()) {
        Log::error("Scene refused: " + bad);
        return bad;
    }
    if (const SceneDocument* doc = provided(request.name)) {
        // Held alive while it builds, even if the scene withdraws it as it wakes.
        auto held = *std::find_if(provided_.rbegin(), provided_.rend(),
                                  [doc](const auto& d) { return d.get() == doc; });
        // A document with a make function is generated afresh for each load. Otherwise the pointer
        // refers to the value inside the held document and shares its ownership, so nothing is
        // copied.
        request.document = held->make ? std::make_shared<const nlohmann::json>(held->make())
                                      : std::shared_ptr<const nlohmann::json>(held, &held->value);
        request.file = held->file;
        return {};
    }
    auto file = world_.assetsDir() / "scenes" / (request.name + ".json");
    JsonFile f = readJsonFile(file);
    if (!f.ok()) {
        // The name comes from outside (a command line, a bundle): quoted cut.
        std::string err = textExcerpt(file.string(), 240) + ": /: " + f.error;
        Log::error("Scene '" + textExcerpt(request.name) + "' did not load: " + err);
        return err;
    }
    request.document = std::make_shared<const nlohmann::json>(std::move(f.value));
    request.file = file.string();
    return {};
}

std::string SceneLoader::loadDocument(const nlohmann::json& doc, const std::string& name,
                                      const std::string& file) {
    int index = buildIndexOf(name);
    auto scene = std::make_unique<Scene>(name, index);
    // Building happens beside the running scene. If it fails, the new scene is dropped here and
    // the old one plays on.
    SceneBuilder builder(*scene, file);
    if (auto err = builder.buildScene(doc); !err.empty()) {
        Log::error("Scene '" + textExcerpt(name) + "' did not load: " + err);
        return err;
    }
    unloadActive();
    active_ = std::move(scene);
    // Subsystems hear of the scene twice: here before any object has woken, and through
    // sceneLoaded once all roots have.
    world_.forEachSubsystem([&](Subsystem& s) { s.sceneBuilt(*active_); });
    // Traced before the objects wake, so what they do reads as part of the new scene.
    world_.trace().emit("scene", {{"name", name}, {"index", index}});
    for (GameObject* root : active_->rootObjects())
        world_.bringToLife(*root);
    world_.forEachSubsystem([&](Subsystem& s) { s.sceneLoaded(*active_); });
    return {};
}

void SceneLoader::activateRequested() {
    // Background loads: read in the frame of the request; the next frame is drawn with
    // that progress (a loading panel shows it); built and made active in the one after.
    for (std::size_t i = 0; i < asyncLoads_.size();) {
        SceneRequest& r = asyncLoads_[i];
        // The step counts calls: the first reads, the second only waits, the third activates. A
        // failed read ends the operation at once and erases the entry, so the index stays put for
        // the one that slides into its place.
        if (r.asyncStep == 0) {
            r.asyncStep = 1;
            if (auto err = read(r); !err.empty()) {
                finish(*r.async, std::move(err));
                asyncLoads_.erase(asyncLoads_.begin() + std::ptrdiff_t(i));
                continue;
            }
            r.async->progress_ = 0.9f;
            ++i;
            continue;
        }
        if (r.asyncStep == 1) {
            r.asyncStep = 2;
            ++i;
            continue;
        }
        // Moved out and erased before loading, because objects that wake may request another
        // scene, and growing the vector would leave the reference dangling.
        SceneRequest req = std::move(r);
        asyncLoads_.erase(asyncLoads_.begin() + std::ptrdiff_t(i));
        finish(*req.async, load(req));
        // Two loads requested together both reach step 2 on the second call; the first activates
        // on the third call and the other on the fourth.
        break; // one activation per frame
    }
    // Runs after the background loads, so a plain request made in the same frame ends up as the
    // active scene. The slot is emptied first so that a request made while this one loads is kept
    // for the next call. The returned error needs no handling, as load has logged it.
    if (pending_) {
        SceneRequest req = std::move(*pending_);
        pending_.reset();
        load(req);
    }
}

void SceneLoader::provide(std::shared_ptr<const SceneDocument> document) {
    if (document)
        provided_.push_back(std::move(document));
}

// Matches by address, not name, so an earlier document of the same name becomes visible again.
void SceneLoader::withdraw(const SceneDocument& document) {
    std::erase_if(provided_, [&](const auto& d) { return d.get() == &document; });
}

// Searches from the newest, so a later document hides an earlier one with the same name.
const SceneDocument* SceneLoader::provided(std::string_view name) const {
    for (auto it = provided_.rbegin(); it != provided_.rend(); ++it)
        if ((*it)->name == name)
            return it->get();
    return nullptr;
}

void SceneLoader::unloadActive() {
    if (!active_)
        return;
    // Subsystems are told while the objects are still whole.
    world_.forEachSubsystem([&](Subsystem& s) { s.sceneUnloading(*active_); });
    std::vector<GameObject*> roots = active_->rootObjects();
    // Callbacks first for every object, then one sweep: a scene of thousands of objects
    // goes in linear time.
    world_.unloading = true;
    for (GameObject* r : roots)
        world_.markDestroyed(*r);
    // Handles, because a callback of one root may end another; a root that is gone is then skipped
    // by the lookup.
    std::vector<Handle> handles;
    for (GameObject* r : roots)
        handles.push_back(r->handle());
    for (Handle h : handles)
        if (auto* o = static_cast<GameObject*>(ObjectTable::find(h)))
            world_.destroyNow(*o, false);
    // Anything made during those callbacks goes too.
    for (auto& o : active_->objects_) {
        // These late objects are only marked, without callbacks, so that the two sweeps below
        // recognise them.
        o->destroyed_ = true;
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            c->refreshRunnable();
        }
    }
    world_.scheduler.stopCoroutinesOfDestroyed();
    world_.forgetDestroyed();
    world_.unloading = false;
    // Memory goes last: destroyNow was told not to free, and the lists must have let go of the
    // components first. The emptied scene stays in place until loadDocument replaces it.
    active_->objects_.clear();
}

void SceneLoader::unloadAll() {
    unloadActive();
    // Kept objects end too, in reverse order of creation.
    std::vector<GameObject*> roots = kept_->rootObjects();
    // All roots are marked before the first one ends. Marking may queue them for the end of the
    // frame, so the queues are dropped before they are destroyed directly.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        world_.markDestroyed(**it);
    world_.dropDestroyQueues();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        world_.destroyNow(**it);
    world_.forgetDestroyed();
}

void SceneLoader::keep(GameObject& object) {
    // Only whole trees move to the kept scene; a child is refused with a warning and stays where
    // it is.
    if (object.transform().parent()) {
        Log::warning("dontDestroyOnLoad only works for root objects; '" + object.path() +
                     "' has a parent.");
        return;
    }
    kept_->adopt(object);
}

} // namespace engine
