/*
 * Reads an asset bundle, one JSON text of named prefabs and scenes, without building a tree of the
 * whole. BundleParser checks the syntax first, then Skim finds where each prefab and scene begins
 * and ends, and the bundle keeps the text with those byte ranges. A prefab's tree is built and
 * checked when loadAsset() first asks for it; scenes go to SceneManager through provideScenes() as
 * documents that build their tree on demand. unload() withdraws the scenes and drops the text,
 * after which the bundle gives out nothing more.
 */
#include "engine/content/AssetBundle.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/scene/PrefabAsset.hpp"
#include "engine/core/scene/SceneBuilder.hpp"
#include "engine/core/scene/SceneDocument.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

namespace engine {

// A value of the document: bytes [begin, end) of the bundle's text.
struct Span {
    // Offsets rather than views, so a span still holds after parse() has moved the text into the
    // bundle.
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct AssetBundle::Entry {
    std::string name;
    Span span;
    std::shared_ptr<PrefabAsset> asset; // made the first time it is asked for
    // Together with error this remembers the outcome, so a broken prefab is refused again without
    // a second trial build.
    bool checked = false;
    std::string error; // set when the check failed
};

struct AssetBundle::SceneEntry {
    std::string path;
    std::string name;
    // Where the scene stands, for messages: the bundle's origin, "#" and the JSON pointer, as in
    // "#/scenes/levels~1arena.json".
    std::string file;
    Span span;
    std::shared_ptr<SceneDocument> document; // while provided
};

// Defined here because destroying the lists of Entry and SceneEntry needs both types complete.
AssetBundle::AssetBundle() = default;
AssetBundle::~AssetBundle() = default;

namespace {

std::string pointerKey(const std::string& key) {
    // JSON pointer escaping, so the path in an error names the key exactly.
    std::string out;
    // One pass over the input, so the "~" of a freshly written "~1" is not escaped again: "a/b~c"
    // gives "a~1b~0c".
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
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which takes the whole
    // path.
    std::string file = path.substr(path.find_last_of('/') + 1);
    // Only the last extension goes ("a.b.json" gives "a.b"), and a leading dot stays, so ".json"
    // does not become an empty name.
    if (auto dot = file.rfind('.'); dot != std::string::npos && dot > 0)
        file.resize(dot);
    return file;
}

// Checks the whole text as JSON, building nothing: its syntax, numbers and nesting.
struct SyntaxCheck final : nlohmann::json_sax<nlohmann::json> {
    // Objects and arrays open at this point; the outermost one counts as level 1.
    int depth = 0;
    std::string error;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return deeper(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth, true; }
    bool start_array(std::size_t) override { return deeper(); }
    bool end_array() override { return --depth, true; }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        error = "bad JSON: " + boundedMessage(ex.what());
        // Returning false ends the parse, so the first error is the one reported.
        return false;
    }
    bool deeper() {
        if (++depth <= kMaxJsonDepth)
            return true;
        // Set here because the parser does not call parse_error() when a handler itself stops it.
        error = "bad JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
};

using Members = std::vector<std::pair<std::string, Span>>;

// The result points into `members`, so it is good only while that list lives unchanged; nullptr
// when the key is absent.
const Span* find(const Members& members, std::string_view key) {
    for (const auto& [k, v] : members)
        if (k == key)
            return &v;
    return nullptr;
}

// Walks text already checked by SyntaxCheck, so it trusts the syntax and only finds where
// values begin and end.
struct Skim {
    // Only a view: the string behind it must outlive the Skim and stay unmoved while it is used.
    std::string_view text;

    std::size_t space(std::size_t i) const {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
            ++i;
        return i;
    }
    // i at the opening quote; past the closing one.
    std::size_t stringEnd(std::size_t i) const {
        for (++i; i < text.size(); ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"')
                return i + 1;
        }
        return text.size();
    }
    // i at a value's first byte; past its last.
    std::size_t valueEnd(std::size_t i) const {
        const char c = text[i];
        if (c == '"')
            return stringEnd(i);
        // A number, true, false or null has no closing mark, so it runs until a comma, a closing
        // bracket or white space.
        if (c != '{' && c != '[') {
            while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
                   text[i] != ' ' && text[i] != '\n' && text[i] != '\r' && text[i] != '\t')
                ++i;
            return i;
        }
        // One counter serves both bracket kinds, since checked text nests them properly. Strings
        // are jumped over whole, so in {"a":[1,"}"]} the quoted brace is not counted; the - 1
        // there makes up for the loop's own ++i.
        int depth = 0;
        for (; i < text.size(); ++i) {
            const char d = text[i];
            if (d == '"')
                i = stringEnd(i) - 1;
            else if (d == '{' || d == '[')
                ++depth;
            else if ((d == '}' || d == ']') && --depth == 0)
                return i + 1;
        }
        return text.size();
    }
    // The whole document's value.
    Span root() const {
        const std::size_t b = space(0);
        return {b, valueEnd(b)};
    }
    // In checked JSON the first byte tells the kinds the parser asks about: '{' an object, '[' an
    // array, '"' a string.
    [[nodiscard]] char first(Span s) const { return text[s.begin]; }
    [[nodiscard]] std::string_view of(Span s) const {
        return text.substr(s.begin, s.end - s.begin);
    }
    // The members of an object in key order; a repeated key keeps its last value, as a
    // JSON tree of the same text would.
    Members members(Span object) const {
        Members out;
        // Steps past the '{'. In an empty object this lands on '}', so the loop never runs.
        std::size_t i = space(object.begin + 1);
        while (i < object.end && text[i] == '"') {
            const std::size_t keyEnd = stringEnd(i);
            // keyEnd lies past the closing quote, so both quotes come off the length: for "ab" at
            // 0, keyEnd is 4 and two bytes remain.
            const std::string_view raw = text.substr(i + 1, keyEnd - i - 2);
            std::string key =
                raw.find('\\') == std::string_view::npos
                    ? std::string(raw)
                    : nlohmann::json::parse(text.substr(i, keyEnd - i)).get<std::string>();
            const std::size_t value = space(space(keyEnd) + 1); // past the ':'
            const std::size_t valueStop = valueEnd(value);
            out.emplace_back(std::move(key), Span{value, valueStop});
            i = space(valueStop);
            if (i < object.end && text[i] == ',')
                i = space(i + 1);
        }
        // The sort must be stable: equal keys stay in text order, so the last of a run is the one
        // written last.
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::size_t kept = 0;
        // Keeps an entry only when the next key differs. Keys a, b, a sort to a, a, b, and the
        // second a and b remain.
        for (std::size_t k = 0; k < out.size(); ++k)
            if (k + 1 == out.size() || out[k + 1].first != out[k].first) {
                // Skips moving an entry onto itself, which could empty its key.
                if (kept != k)
                    out[kept] = std::move(out[k]);
                ++kept;
            }
        out.resize(kept);
        return out;
    }
    // The value as an error message shows it, cut to 80 characters.
    std::string excerpt(Span s) const {
        // A large value is not parsed just for a message; its raw text is cut instead.
        if (s.end - s.begin <= 4096)
            return jsonExcerpt(nlohmann::json::parse(of(s)));
        return std::string(of(s).substr(0, 80)) + "...";
    }
    // The tree of one value (checked text: it parses).
    nlohmann::json tree(Span s) const { return nlohmann::json::parse(of(s)); }
};

} // namespace

// Fills a bundle's private fields and stops at the first error. A failed parse returns the error
// with no bundle, so a half-read one never gets out.
struct BundleParser {
    std::string origin;

    std::string fail(const std::string& path, const std::string& reason) const {
        return origin + ": " + path + ": " + reason;
    }

    BundleParse parse(std::string text) const {
        BundleParse out;
        SyntaxCheck check;
        // The returned flag is not needed: each way the check can stop also sets check.error.
        nlohmann::json::sax_parse(text, &check);
        if (!check.error.empty()) {
            out.error = fail("/", check.error);
            return out;
        }
        // Reads the local `text` in place, so `text` must not be moved or changed until the scenes
        // are read.
        const Skim skim{text};
        const Span root = skim.root();
        if (skim.first(root) != '{') {
            out.error = fail("/", "expected an object with \"name\", \"prefabs\" and "
                                  "\"scenes\", got " +
                                      skim.excerpt(root));
            return out;
        }
        const Members doc = skim.members(root);
        // Members come sorted, so of several unknown keys the first in key order is reported, not
        // the first in the text.
        for (const auto& [key, value] : doc)
            if (key != "name" && key != "prefabs" && key != "scenes") {
                out.error = fail("/" + pointerKey(key),
                                 "unknown key (a bundle has \"name\", \"prefabs\", \"scenes\")");
                return out;
            }
        auto bundle = std::make_shared<AssetBundle>();
        bundle->origin_ = origin;
        const Span* name = find(doc, "name");
        // Stays null when the name is missing or is no string, so one test below covers both. A
        // value of another kind is not built into a tree.
        nlohmann::json nameValue;
        if (name && skim.first(*name) == '"')
            nameValue = skim.tree(*name);
        if (!nameValue.is_string() || nameValue.get<std::string>().empty()) {
            out.error = fail("/name", "expected the bundle's name as a non-empty text, got " +
                                          (name ? skim.excerpt(*name) : "nothing"));
            return out;
        }
        bundle->name_ = nameValue.get<std::string>();
        if (auto err = readPrefabs(skim, doc, *bundle); !err.empty()) {
            out.error = err;
            return out;
        }
        if (auto err = readScenes(skim, doc, *bundle); !err.empty()) {
            out.error = err;
            return out;
        }
        // Comes last because skim looks into `text` up to here. The spans are offsets and fit the
        // moved string just as well.
        bundle->text_ = std::make_shared<const std::string>(std::move(text));
        out.bundle = std::move(bundle);
        return out;
    }

    // Returns the error, or an empty text when all is well; a bundle without "prefabs" is allowed.
    std::string readPrefabs(const Skim& skim, const Members& doc, AssetBundle& bundle) const {
        const Span* prefabs = find(doc, "prefabs");
        if (!prefabs)
            return {};
        if (skim.first(*prefabs) != '{')
            return fail("/prefabs",
                        "expected an object of prefabs by name, got " + skim.excerpt(*prefabs));
        Members members = skim.members(*prefabs);
        bundle.prefabs_.reserve(members.size());
        for (auto& [key, value] : members) {
            if (key.empty())
                return fail("/prefabs/", "a prefab needs a name");
            if (skim.first(value) != '{')
                return fail("/prefabs/" + pointerKey(key),
                            "expected a prefab object, got " + skim.excerpt(value));
            // Only the name and span are stored, in key order. Beyond being an object, the
            // prefab's content is not examined until loadAsset().
            bundle.prefabs_.push_back({std::move(key), value, nullptr, false, {}});
        }
        return {};
    }

    std::string readScenes(const Skim& skim, const Members& doc, AssetBundle& bundle) const {
        const Span* scenes = find(doc, "scenes");
        if (!scenes)
            return {};
        if (skim.first(*scenes) != '{')
            return fail("/scenes",
                        "expected an object of scenes by path, got " + skim.excerpt(*scenes));
        // Scenes must differ by name, not just by path: "a/arena.json" and "b/arena.json" both
        // give "arena", so the second is refused.
        std::set<std::string> names;
        for (const auto& [path, value] : skim.members(*scenes)) {
            const std::string at = "/scenes/" + pointerKey(path);
            const std::string sceneName = sceneNameOf(path);
            if (auto bad = assetNameError(sceneName); !bad.empty())
                return fail(at, "the path gives no scene name: " + bad);
            if (!names.insert(sceneName).second)
                return fail(at, "a second scene named \"" + sceneName + "\"");
            // Looks no deeper than the "objects" value being a list; what the list holds is not
            // checked here.
            bool hasObjects = false;
            if (skim.first(value) == '{') {
                const Members members = skim.members(value);
                const Span* objects = find(members, "objects");
                hasObjects = objects && skim.first(*objects) == '[';
            }
            if (!hasObjects)
                return fail(at, "expected a scene document with an \"objects\" list, got " +
                                    skim.excerpt(value));
            // Kept in step with scenes_, entry for entry; provideScenes() rebuilds it when scenes
            // are refused.
            bundle.scenePaths_.push_back(path);
            bundle.scenes_.push_back({path, sceneName, origin + "#" + at, value, nullptr});
        }
        return {};
    }
};

// Copies the text, since the bundle keeps its own for as long as it is loaded.
BundleParse parseAssetBundle(std::string_view text, std::string_view origin) {
    return BundleParser{std::string(origin)}.parse(std::string(text));
}

// Takes the caller's string over, sparing a copy of a large bundle.
BundleParse parseOwnedAssetBundle(std::string text, std::string_view origin) {
    return BundleParser{std::string(origin)}.parse(std::move(text));
}

// Each failure is logged and gives an empty Prefab. Later calls for the same name reuse the asset
// made by the first.
Prefab AssetBundle::loadAsset(std::string_view name) {
    if (!loaded_) {
        Log::error("Asset bundle '" + name_ + "' is unloaded; cannot load '" + std::string(name) +
                   "' from it.");
        return {};
    }
    for (Entry& e : prefabs_) {
        if (e.name != name)
            continue;
        if (!e.asset) {
            auto asset = std::make_shared<PrefabAsset>();
            asset->name = e.name;
            asset->file = origin_ + "#/prefabs/" + pointerKey(e.name);
            // The tree owns its data, so it does not depend on the bundle's text afterwards.
            asset->root = Skim{*text_}.tree(e.span);
            e.asset = std::move(asset);
        }
        if (!e.checked) {
            // Built once into a scratch scene, as built prefabs are, so a broken one is
            // refused here rather than half made in the scene.
            e.checked = true;
            Scene scratch("bundle prefab check", -1);
            SceneBuilder builder(scratch, e.asset->file);
            // Filled by the builder but not used: only the error matters, and the scratch scene
            // goes at the end of this block.
            GameObject* root = nullptr;
            e.error = builder.buildPrefab(*e.asset, nullptr, root);
        }
        if (!e.error.empty()) {
            Log::error("Prefab '" + e.name + "' of asset bundle '" + name_ +
                       "' is unusable: " + e.error);
            return {};
        }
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

// Works once per bundle: a second call, or one after unload(), does nothing.
void AssetBundle::provideScenes() {
    if (!loaded_ || providedTo_)
        return;
    // Remembered so that unload() withdraws the scenes from this engine and no other.
    providedTo_ = &Engine::current();
    std::vector<SceneEntry> kept;
    for (SceneEntry& scene : scenes_) {
        auto document = std::make_shared<SceneDocument>();
        document->name = scene.name;
        document->file = scene.file;
        // The function shares ownership of the text, so it can still build the scene after
        // unload() has reset text_. Each call parses the span afresh.
        document->make = [text = text_, span = scene.span] { return Skim{*text}.tree(span); };
        if (auto err = SceneManager::provideScene(document); !err.empty()) {
            Log::error("Asset bundle '" + name_ + "': scene '" + scene.path + "' refused: " + err);
            continue;
        }
        scene.document = std::move(document);
        // Only accepted scenes are carried over, so a refused one leaves both scenes_ and
        // scenePaths_ while the others stay usable.
        kept.push_back(std::move(scene));
    }
    scenes_ = std::move(kept);
    scenePaths_.clear();
    for (const SceneEntry& scene : scenes_)
        scenePaths_.push_back(scene.path);
}

void AssetBundle::unload() {
    if (!loaded_)
        return;
    // There is no way back from this: loadAsset() and provideScenes() both refuse from here on.
    // name_ is kept, as loadAsset() still puts it in its message.
    loaded_ = false;
    // Only the engine the scenes went to knows them; after it has gone there is nothing
    // to withdraw.
    if (providedTo_ && Engine::tryCurrent() == providedTo_)
        for (const SceneEntry& scene : scenes_)
            if (scene.document)
                SceneManager::withdrawScene(*scene.document);
    providedTo_ = nullptr;
    prefabs_.clear();
    scenes_.clear();
    // Gives up the bundle's share only; the string lives on while a scene document's make function
    // holds it.
    text_.reset();
}

} // namespace engine
