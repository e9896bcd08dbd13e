#include "FieldOverrides.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/LoadContext.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Reflection.hpp"

namespace app {

using namespace engine;

std::string parseOverride(const std::string& text, FieldOverride& out) {
    auto eq = text.find('=');
    auto colon = text.rfind(':', eq);
    if (eq == std::string::npos || colon == std::string::npos)
        return "expected PATH:TYPE.FIELD=JSON, got \"" + text + "\"";
    auto dot = text.rfind('.', eq);
    if (dot == std::string::npos || dot < colon)
        return "expected PATH:TYPE.FIELD=JSON, got \"" + text + "\"";
    out.path = text.substr(0, colon);
    out.type = text.substr(colon + 1, dot - colon - 1);
    out.field = text.substr(dot + 1, eq - dot - 1);
    out.json = text.substr(eq + 1);
    return {};
}

namespace {

// References in an override resolve at once, against the scene being set up.
class ImmediateContext final : public LoadContext {
public:
    explicit ImmediateContext(Scene& scene) : scene_(scene) {}
    void deferReference(std::string path, std::function<std::string(GameObject&)> bind) override {
        GameObject* o = scene_.findPath(path);
        if (!o)
            error = "no object \"" + path + "\"";
        else if (auto e = bind(*o); !e.empty())
            error = e;
    }
    std::shared_ptr<const PrefabAsset> prefab(std::string_view name, std::string& err) override {
        Prefab p = Prefab::load(name, &err);
        return p.shared();
    }
    std::string error;

private:
    Scene& scene_;
};

class Overrides final : public Subsystem {
public:
    explicit Overrides(std::vector<FieldOverride> o) : overrides_(std::move(o)) {}

    void sceneBuilt(Scene& scene) override {
        for (const auto& o : overrides_) {
            GameObject* obj = scene.findPath(o.path);
            if (!obj)
                continue;
            const TypeInfo* type = Registry::instance().find(o.type);
            Component* target = nullptr;
            if (type)
                for (const auto& c : obj->components())
                    if (c->typeInfo() && c->typeInfo()->isA(*type))
                        target = c.get();
            const FieldInfo* field = type ? type->findField(o.field) : nullptr;
            if (!target || !field) {
                Log::error("--set " + o.path + ":" + o.type + "." + o.field +
                           ": no such component field in scene '" + scene.name() + "'");
                continue;
            }
            nlohmann::json value;
            try {
                value = nlohmann::json::parse(o.json);
            } catch (const nlohmann::json::parse_error& e) {
                Log::error("--set " + o.path + ":" + o.type + "." + o.field +
                           ": bad JSON: " + e.what());
                continue;
            }
            ImmediateContext ctx(scene);
            auto err = field->load(target, value, ctx);
            if (!err.empty() || !ctx.error.empty())
                Log::error("--set " + o.path + ":" + o.type + "." + o.field + ": " +
                           (err.empty() ? ctx.error : err));
        }
    }

private:
    std::vector<FieldOverride> overrides_;
};

} // namespace

std::unique_ptr<Subsystem> makeOverrides(std::vector<FieldOverride> overrides) {
    return std::make_unique<Overrides>(std::move(overrides));
}

} // namespace app
