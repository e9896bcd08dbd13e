// The inspector's subsystem (F1, input capture, the overlay) and its panels.
//
// Sections: edit path, panels (objects, selection, schedule, time, views, preferences,
// frame), subsystem.
//
// Everything here reads the world through const queries (component lists, not
// getComponent, whose lookups are cached; the navigation system's paths, not an agent's
// remaining distance, which updates the agent): only a person's edit changes the game.
#include "engine/inspector/Inspector.hpp"

#include "engine/assets/AssetFiles.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/frame/Pending.hpp"
#include "engine/core/frame/StepTimes.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/LoadContext.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/inspector/InspectorInternal.hpp"
#include "engine/platform/EventPump.hpp"
#include "engine/prefs/PrefsStore.hpp"
#include "engine/render/Painter.hpp"
#include "engine/render/RenderSystem.hpp"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <variant>
#include <vector>

namespace engine {

// ---------------------------------------------------------------- edit path

namespace {

// Names a field in log messages as "Type.field on 'object path'". A component without type info
// falls back to its C++ type name, so this works for the failed lookups in editField too.
std::string fieldLabel(const Component& target, std::string_view field) {
    const TypeInfo* type = target.typeInfo();
    return (type ? type->name : readableTypeName(typeid(target))) + "." + std::string(field) +
           " on '" + target.gameObject().path() + "'";
}

// The one place an edit reaches a component.
std::string applyEdit(Component& target, const FieldInfo& field, const Json& value) {
    // An empty string means the write succeeded; any other text is the reason it was refused,
    // which is logged here and returned so that the panel can show it.
    std::string err = writeField(target, field, value, target.gameObject().scene());
    if (!err.empty())
        Log::error("Inspector: " + fieldLabel(target, field.name) + ": " + err);
    return err;
}

} // namespace

// Looks up the field, parses the text, then writes the value, stopping at the first step that
// fails. Returns an empty string on success or the reason otherwise. Every failure is also logged,
// so callers need not log it again.
std::string editField(Component& target, std::string_view field, std::string_view json) {
    const TypeInfo* type = target.typeInfo();
    // A component without type info ends up in the same "no such field" branch as a misspelled
    // name.
    const FieldInfo* info = type ? type->findField(field) : nullptr;
    if (!info) {
        std::string err = "no such field";
        Log::error("Inspector: " + fieldLabel(target, field) + ": " + err);
        return err;
    }
    JsonFile parsed = parseJson(json);
    if (!parsed.ok()) {
        std::string err = "the value is not JSON: " + parsed.error;
        Log::error("Inspector: " + fieldLabel(target, field) + ": " + err);
        return err;
    }
    return applyEdit(target, *info, parsed.value);
}

// ---------------------------------------------------------------- panels

namespace {

// JSON for people: floats as they were typed (a float field saves as a long double).
std::string compact(const Json& j) {
    // Six significant digits hide the widening: a float 0.1 held as the double 0.10000000149011612
    // prints as 0.1.
    if (j.is_number_float()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", j.get<double>());
        return buf;
    }
    // Recurses rather than calling dump() on the whole list, so that floats nested at any depth
    // get the short form too.
    if (j.is_array()) {
        std::string s = "[";
        for (std::size_t i = 0; i < j.size(); ++i)
            s += (i ? ", " : "") + compact(j[i]);
        return s + "]";
    }
    if (j.is_object()) {
        std::string s = "{";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            // The key goes through dump() for its quotes and escapes, which keeps the result
            // readable as JSON when fieldRow sends it back as an edit.
            s += (first ? "" : ", ") + Json(it.key()).dump() + ": " + compact(it.value());
            first = false;
        }
        return s + "}";
    }
    return j.dump();
}

// A list of two to four numbers: edited as a vector.
int vectorSize(const Json& j) {
    // Returns the element count, or 0 for anything else, so the result doubles as a condition in
    // fieldRow. [1, 2, 3] gives 3; [1, "a"] and a list of five numbers give 0 and are edited as
    // JSON text.
    if (!j.is_array() || j.size() < 2 || j.size() > 4)
        return 0;
    for (const auto& x : j)
        if (!x.is_number())
            return 0;
    return int(j.size());
}

const char* waitName(WaitKind k) {
    switch (k) {
    case WaitKind::NextFrame:
        return "next frame";
    case WaitKind::Seconds:
        return "seconds";
    case WaitKind::SecondsRealtime:
        return "real seconds";
    case WaitKind::Until:
        return "condition";
    case WaitKind::Operation:
        return "operation";
    case WaitKind::Routine:
        return "routine";
    default:
        return "-";
    }
}

// Values apply on Enter; a click selects the old one, so typing replaces it.
constexpr ImGuiInputTextFlags applyOnEnter =
    ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll;

// Returns true only when Enter commits the value, and writes `out` only then, so callers can share
// one uninitialized vector between several rows.
bool vec3Edit(const char* label, glm::vec3 value, glm::vec3& out) {
    value += glm::vec3(0.0f); // shows -0 as 0
    float v[3] = {value.x, value.y, value.z};
    if (!ImGui::InputFloat3(label, v, "%.3f", applyOnEnter))
        return false;
    out = {v[0], v[1], v[2]};
    return true;
}

const ImVec4 dimText{0.6f, 0.6f, 0.6f, 1};

struct Column {
    const char* name;
    float weight; // share of the width
};

// A table with a header row and columns sharing the width by weight.
bool beginTable(const char* id, std::initializer_list<Column> columns) {
    const auto flags =
        ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchProp;
    // A false result means no table was opened, and the caller must not call EndTable. After true,
    // the caller has to call it.
    if (!ImGui::BeginTable(id, int(columns.size()), flags))
        return false;
    // Weights are relative: 3, 2, 1 and 1 give the first column 3/7 of the width.
    for (const Column& c : columns)
        ImGui::TableSetupColumn(c.name, ImGuiTableColumnFlags_WidthStretch, c.weight);
    ImGui::TableHeadersRow();
    return true;
}
const ImVec4 errorText{1, 0.45f, 0.4f, 1};

} // namespace

// Draws the inspector's sections and holds what must survive from one paint to the next: step
// times, the queued edits and the last refused edit. The drawing methods read the live world and
// put each change to it into `edits`, which Inspector::beginFrame runs later. While `browse` is
// set, sections and nodes are forced open so that one paint goes through all the panels.
struct Inspector::Panels {
    // The engine holds a pointer to this while the inspector is open, so setOpen and the
    // destructor must clear that pointer before the panels go away.
    FrameStepTimes times;
    std::string editError; // the last refused edit, shown under its component
    // Instance id of the component the message belongs to. There is a single slot, so the next
    // field edit on any component replaces or clears the message.
    std::uint64_t editErrorOwner = 0;
    // Counts up once per browsing paint that finds objects; paint takes it modulo the object
    // count.
    std::size_t browseIndex = 0;
    // Copied from browseAll_ at the start of each paint, before any section is drawn.
    bool browse = false;

    // A section: a tab normally, an opened header while browsing everything.
    template <class F> void section(const char* name, F&& body) {
        // No tab bar is open while browsing, so BeginTabItem must not be reached in that mode.
        // EndTabItem pairs only with a BeginTabItem that returned true.
        if (browse) {
            ImGui::SetNextItemOpen(true);
            if (ImGui::CollapsingHeader(name))
                body();
        } else if (ImGui::BeginTabItem(name)) {
            body();
            ImGui::EndTabItem();
        }
    }

    // Draws one object and, if its node is open, its children by recursion. A click selects the
    // object at once instead of queueing, since selection belongs to the inspector and not to the
    // game.
    void objectTree(Inspector& in, GameObject& o) {
        const Transform& t = o.transform();
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow |
                                   ImGuiTreeNodeFlags_OpenOnDoubleClick |
                                   ImGuiTreeNodeFlags_SpanAvailWidth;
        // A leaf does not push onto the ImGui tree stack, so it must not be popped either; the
        // early return below relies on this flag.
        if (t.childCount() == 0)
            flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
        if (in.selected() == &o)
            flags |= ImGuiTreeNodeFlags_Selected;
        if (browse)
            ImGui::SetNextItemOpen(true);
        // The colour is pushed and popped around this node alone, so the children choose their
        // own.
        if (!o.activeInHierarchy())
            ImGui::PushStyleColor(ImGuiCol_Text, dimText);
        // The instance id identifies the node, so siblings with equal names keep separate open
        // states and a rename does not collapse the node.
        bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(std::uintptr_t(o.instanceId())),
                                      flags, "%s", o.name().c_str());
        if (!o.activeInHierarchy())
            ImGui::PopStyleColor();
        // A click that opens or closes the node leaves the selection alone.
        if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
            in.select(&o);
        // Closed nodes and leaves have pushed nothing, so they leave before TreePop.
        if (!open || t.childCount() == 0)
            return;
        for (const Transform* child : t.children())
            objectTree(in, child->gameObject());
        ImGui::TreePop();
    }

    void sceneTree(Inspector& in, Scene& scene, const char* label) {
        std::vector<GameObject*> roots = scene.rootObjects();
        if (browse)
            ImGui::SetNextItemOpen(true);
        else
            ImGui::SetNextItemOpen(true, ImGuiCond_Once);
        // The label alone is the node's id. The count is only displayed text, so the node stays
        // open when the number of roots changes.
        if (ImGui::TreeNode(label, "%s (%zu)", label, roots.size())) {
            for (GameObject* o : roots)
                objectTree(in, *o);
            ImGui::TreePop();
        }
    }

    // Edits wait for the next frame's first step: the world changes there, not while it
    // is being drawn.
    std::vector<std::function<void()>> edits;

    // Field widgets send their changes as JSON text through here, so they take the same path as
    // editField's other callers and get the same checks and logging.
    void queueFieldEdit(Component& c, const std::string& field, std::string json) {
        // The component is held through a Ref and looked up when the edit runs, because it may be
        // destroyed between the click and the next frame. Capturing `this` is sound because the
        // list is a member of the same Panels.
        edits.push_back([this, target = Ref<Component>(c), field, json = std::move(json)] {
            Component* c = target.get();
            if (!c)
                return; // gone before the edit landed
            std::string err = editField(*c, field, json);
            // A successful edit stores an empty string, which removes the earlier message.
            editError = err.empty() ? std::string() : field + ": " + err;
            editErrorOwner = c->instanceId();
        });
    }

    void fieldRow(Component& c, const FieldInfo& f) {
        // The field is saved to JSON on each draw and the shape of that value picks the widget, so
        // no per-type code is needed here.
        Json value = f.save(&c);
        // Scopes the widget ids to this field, inside the component's own id scope.
        ImGui::PushID(f.name.c_str());
        const char* label = f.name.c_str();
        const auto enter = applyOnEnter;
        if (value.is_boolean()) {
            bool b = value.get<bool>();
            if (ImGui::Checkbox(label, &b))
                queueFieldEdit(c, f.name, Json(b).dump());
        } else if (value.is_string()) {
            // Strings get their own branch so they can be typed without quotes; dump() adds the
            // quotes and escapes on the way back.
            std::string text = value.get<std::string>();
            if (ImGui::InputText(label, &text, enter))
                queueFieldEdit(c, f.name, Json(text).dump());
        } else if (int n = vectorSize(value)) {
            // A result of 0 falls through to the JSON text box below. The buffer holds four floats
            // so that it serves all three widget sizes.
            float v[4] = {};
            for (int i = 0; i < n; ++i)
                v[i] = value[std::size_t(i)].get<float>();
            bool changed = n == 2   ? ImGui::InputFloat2(label, v, "%.3f", enter)
                           : n == 3 ? ImGui::InputFloat3(label, v, "%.3f", enter)
                                    : ImGui::InputFloat4(label, v, "%.3f", enter);
            if (changed) {
                Json out = Json::array();
                // Only the first n floats are sent back, so a list of two stays a list of two.
                for (int i = 0; i < n; ++i)
                    out.push_back(v[i]);
                queueFieldEdit(c, f.name, out.dump());
            }
        } else {
            // Numbers, lists, records, references: as JSON, the way --set takes them.
            std::string text = compact(value);
            // The text is passed on as typed and must therefore be valid JSON; otherwise editField
            // refuses it and the reason appears under the component.
            if (ImGui::InputText(label, &text, enter))
                queueFieldEdit(c, f.name, text);
        }
        ImGui::PopID();
    }

    void componentPanel(Component& c) {
        const TypeInfo* type = c.typeInfo();
        std::string name = type ? type->name : readableTypeName(typeid(c));
        // Two components of the same type on one object share a header name; the instance id keeps
        // their widgets apart.
        ImGui::PushID(reinterpret_cast<void*>(std::uintptr_t(c.instanceId())));
        ImGui::SetNextItemOpen(true, browse ? ImGuiCond_Always : ImGuiCond_Once);
        if (ImGui::CollapsingHeader(name.c_str())) {
            // Base types' fields first, as the scene file lists them.
            std::vector<const TypeInfo*> chain;
            // Walks from the derived type to its base and inserts at the front, so the root type
            // ends up first. Without type info the chain stays empty and the "no registered
            // fields" line is shown.
            for (const TypeInfo* t = type; t; t = t->base)
                chain.insert(chain.begin(), t);
            bool any = false;
            for (const TypeInfo* t : chain)
                for (const FieldInfo& f : t->fields) {
                    fieldRow(c, f);
                    any = true;
                }
            if (!any)
                ImGui::TextColored(dimText, "no registered fields");
            if (editErrorOwner == c.instanceId() && !editError.empty())
                ImGui::TextColored(errorText, "%s", editError.c_str());
        }
        ImGui::PopID();
    }

    // Shows one object: its active flag, its Transform with dedicated editors, then the remaining
    // components through componentPanel.
    void selection(GameObject& o) {
        ImGui::Text("%s", o.path().c_str());
        // The checkbox flips this local copy. The queued edit carries the resulting value rather
        // than a toggle, so running it sets exactly what was shown.
        bool active = o.activeSelf();
        if (ImGui::Checkbox("active", &active))
            edits.push_back([object = Ref<GameObject>(o), active] {
                if (GameObject* g = object.get())
                    g->setActive(active);
            });
        ImGui::SameLine();
        ImGui::TextColored(dimText, "tag \"%s\"%s", o.tag().c_str(),
                           o.isStatic() ? ", static" : "");
        Transform& t = o.transform();
        ImGui::SetNextItemOpen(true, browse ? ImGuiCond_Always : ImGuiCond_Once);
        if (ImGui::CollapsingHeader("Transform")) {
            // Queues a call to any Transform setter that takes a vector. The setter and value are
            // copied into the edit, and the Ref makes it a no-op if the transform is gone by then.
            auto later = [&](void (Transform::*set)(glm::vec3), glm::vec3 v) {
                edits.push_back([target = Ref<Transform>(t), set, v] {
                    if (Transform* tr = target.get())
                        (tr->*set)(v);
                });
            };
            glm::vec3 v;
            if (vec3Edit("position", t.localPosition(), v))
                later(&Transform::setLocalPosition, v);
            if (vec3Edit("rotation", t.localEulerAngles(), v))
                later(&Transform::setLocalEulerAngles, v);
            if (vec3Edit("scale", t.localScale(), v))
                later(&Transform::setLocalScale, v);
            glm::vec3 w = t.position();
            ImGui::TextColored(dimText, "world position %.3f, %.3f, %.3f", w.x, w.y, w.z);
        }
        // The Transform is in the component list as well and already has its own section above, so
        // it is skipped here.
        for (const auto& c : o.components())
            if (c.get() != &t)
                componentPanel(*c);
    }

    void objects(Inspector& in, Engine& engine) {
        // The tree takes 40% of the height that is left; the selection pane below, with size 0,
        // fills the rest. Each scrolls on its own.
        const float treeHeight = ImGui::GetContentRegionAvail().y * 0.4f;
        ImGui::BeginChild("tree", ImVec2(0, treeHeight), true);
        Scene& active = engine.activeScene();
        std::string label = "Scene '" + active.name() + "'";
        sceneTree(in, active, label.c_str());
        sceneTree(in, engine.keptScene(), "Kept objects");
        ImGui::EndChild();
        ImGui::BeginChild("selection", ImVec2(0, 0), false);
        if (GameObject* o = in.selected())
            selection(*o);
        else
            ImGui::TextColored(dimText, "Select an object in the tree.");
        ImGui::EndChild();
    }

    void schedule(Engine& engine) {
        // Two clocks are needed: scaled waits are due on game time, real-time waits on the real
        // clock. Subtracting the wrong one would show a wrong remainder once the two drift apart.
        const double now = engine.time().time, realNow = engine.time().realtime;
        auto ops = pendingOperations(engine);
        ImGui::Text("Named operations (%zu)", ops.size());
        if (!ops.empty() &&
            beginTable("operations",
                       {{"owner", 3}, {"operation", 2}, {"due in", 1}, {"every", 1}})) {
            for (const auto& op : ops) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(op.owner->describe().c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(op.name.c_str());
                ImGui::TableNextColumn();
                // The remainder is on the scaled clock: due at 12.5 with the time at 10 shows 2.50
                // s.
                ImGui::Text("%.2f s", op.due - now);
                ImGui::TableNextColumn();
                if (op.repeating)
                    ImGui::Text("%.2f s", op.rate);
                else
                    ImGui::TextColored(dimText, "once");
            }
            ImGui::EndTable();
        }
        auto routines = pendingCoroutines(engine);
        ImGui::Spacing();
        ImGui::Text("Coroutines (%zu)", routines.size());
        if (!routines.empty() &&
            beginTable("coroutines", {{"owner", 3}, {"id", 1}, {"waits for", 2}, {"due in", 1}})) {
            for (const auto& r : routines) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(r.owner->describe().c_str());
                ImGui::TableNextColumn();
                ImGui::Text("%" PRIu64, std::uint64_t(r.id));
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(waitName(r.wait));
                ImGui::TableNextColumn();
                // Only timed waits have a due time to show; for the other kinds the cell stays
                // empty.
                if (r.wait == WaitKind::Seconds)
                    ImGui::Text("%.2f s", r.due - now);
                else if (r.wait == WaitKind::SecondsRealtime)
                    ImGui::Text("%.2f s", r.due - realNow);
            }
            ImGui::EndTable();
        }
    }

    void time(Engine& engine) {
        const TimeState& t = engine.time();
        // The slider and the "1" button change this copy. An edit is queued only if it ends up
        // different from the engine's scale, so an untouched slider queues nothing.
        float scale = t.timeScale;
        ImGui::SliderFloat("time scale", &scale, 0, 4, "%.2f");
        ImGui::SameLine();
        if (ImGui::SmallButton("1"))
            scale = 1;
        if (scale != t.timeScale)
            edits.push_back([&engine, scale] { engine.setTimeScale(scale); });
        ImGui::Text("time %.2f s   real %.2f s   frame %" PRIu64, t.time, t.realtime,
                    std::uint64_t(t.frameCount));
        ImGui::Text("delta %.4f s   unscaled %.4f s   fixed step %.3f s", t.deltaTime,
                    t.unscaledDeltaTime, t.fixedDeltaTime);
    }

    void views(DebugViews& v) {
        // These flags are changed directly instead of through `edits`, since they affect only what
        // is drawn. The shapes are painted before the panels, so a change shows from the next
        // paint.
        ImGui::Checkbox("colliders", &v.colliders);
        ImGui::SameLine();
        ImGui::Checkbox("contacts", &v.contacts);
        ImGui::Checkbox("navigation mesh", &v.navMesh);
        ImGui::SameLine();
        ImGui::Checkbox("agent paths", &v.agentPaths);
        ImGui::TextColored(dimText, "colliders green (triggers orange), contacts red,");
        ImGui::TextColored(dimText, "navigation mesh blue, paths yellow");
    }

    void preferences(Engine& engine) {
        const auto& values = engine.prefs().values();
        ImGui::Text("%zu keys", values.size());
        // An empty store returns before a table is opened, so EndTable is reached only after a
        // successful beginTable.
        if (values.empty() || !beginTable("prefs", {{"key", 1}, {"value", 2}}))
            return;
        for (const auto& [key, value] : values) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(key.c_str());
            ImGui::TableNextColumn();
            // Anything that is not an integer is read as a string, and std::get throws if the
            // variant holds another type, so a further value type would need its own branch here.
            if (const auto* n = std::get_if<std::int32_t>(&value))
                ImGui::Text("%d", int(*n));
            else
                ImGui::Text("\"%s\"", std::get<std::string>(value).c_str());
        }
        ImGui::EndTable();
    }

    void frame() {
        // The lower bound keeps the divisions finite before a frame has been measured. A frame of
        // 0.02 s reads as 20.00 ms (50 per second).
        const double total = std::max(times.frameSeconds, 1e-9);
        ImGui::Text("last frame %.2f ms (%.0f per second)", total * 1e3, 1 / total);
        if (!beginTable("steps", {{"step", 2}, {"ms", 1}, {"share", 3}}))
            return;
        for (int i = 0; i < FrameStepTimes::stepCount; ++i) {
            double s = times.seconds[std::size_t(i)];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("%d. %s", i + 1, FrameStepTimes::names[std::size_t(i)]);
            ImGui::TableNextColumn();
            ImGui::Text("%.3f", s * 1e3);
            ImGui::TableNextColumn();
            // The bar is the step's fraction of the whole frame: 5 ms of 20 ms fills a quarter.
            // The width of -1 stretches it to the cell's right edge.
            ImGui::ProgressBar(float(s / total), ImVec2(-1, 0), "");
        }
        ImGui::EndTable();
    }
};

// ---------------------------------------------------------------- subsystem

Inspector::Inspector(Engine& engine) : engine_(engine), panels_(std::make_unique<Panels>()) {
    // A RenderSystem must exist, since the pointer is used unchecked; installInspector tests for
    // it first. Both callbacks registered below capture `this`, and the destructor has to take
    // them back.
    RenderSystem* render = engine_.subsystem<RenderSystem>();
    overlay_ = render->addOverlay(1000, [this](Painter& p) { paint(p); });
    if (EventPump* events = render->events())
        events->capture = [this](const void* e) { return capture(e); };
}

// Undoes what the constructor and setOpen handed out: the step-times pointer into panels_, the
// overlay and the capture callback. Any one left behind would point at a destroyed object.
Inspector::~Inspector() {
    engine_.setStepTimes(nullptr);
    if (RenderSystem* render = engine_.subsystem<RenderSystem>()) {
        render->removeOverlay(overlay_);
        if (EventPump* events = render->events())
            events->capture = nullptr;
    }
}

Inspector* Inspector::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<Inspector>() : nullptr;
}

GameObject* Inspector::selected() const {
    return selected_.get();
}

void Inspector::select(GameObject* object) {
    selected_ = object;
}

// Step times are collected only while the inspector is open; passing null stops the engine from
// writing into the panels.
void Inspector::setOpen(bool open) {
    open_ = open;
    engine_.setStepTimes(open ? &panels_->times : nullptr);
}

void Inspector::beginFrame() {
    // Edits made while the last frame was drawn.
    auto edits = std::move(panels_->edits);
    // The edits run from a local list, so one that queues another does not disturb the loop; the
    // new one waits for the next frame.
    panels_->edits.clear();
    for (auto& edit : edits)
        edit();
    const InputSystem* input = engine_.subsystem<InputSystem>();
    if (input && input->state().keyDown(KeyCode::F1))
        setOpen(!open_);
}

// Returns true when the event belongs to the panels and should be withheld from the game. It
// claims nothing while the inspector is closed.
bool Inspector::capture(const void* sdlEvent) const {
    // GetIO needs a current ImGui context, so that is checked before any of its flags are read.
    if (!open_ || !ImGui::GetCurrentContext())
        return false;
    const auto& e = *static_cast<const SDL_Event*>(sdlEvent);
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
    // Releases always pass, so nothing the game saw pressed stays held.
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
        return io.WantCaptureMouse;
    case SDL_KEYDOWN:
        // F1 passes even while a text field has the keyboard, so that beginFrame still sees it and
        // can close the inspector.
        return io.WantCaptureKeyboard && e.key.keysym.sym != SDLK_F1;
    default:
        return false;
    }
}

// Draws the debug shapes and then the window. Apart from the inspector's own state, such as the
// selection and view flags, nothing is changed here: edits to the game are left in the panels'
// queue for beginFrame.
void Inspector::paint(Painter& painter) {
    if (!open_)
        return;
    Panels& p = *panels_;
    p.browse = browseAll_;
    if (browseAll_) {
        // Set again on each paint, so unticking a view has no lasting effect while browsing.
        views_ = {true, true, true, true};
        std::vector<GameObject*> all;
        engine_.forEachObject([&](GameObject& o) { all.push_back(&o); });
        // Selects one object per paint in turn: with three objects the indices run 0, 1, 2, 0. The
        // empty check avoids a modulo by zero.
        if (!all.empty())
            select(all[p.browseIndex++ % all.size()]);
    }
    drawDebugShapes(engine_, painter, views_);

    const ImGuiIO& io = ImGui::GetIO();
    // Leaves 8 pixels on either side of a narrow display: 400 pixels wide gives a window of 384.
    // The height is at most half the display, so 720 gives 360.
    const float width = std::min(440.0f, io.DisplaySize.x - 16);
    const float height = std::min(560.0f, io.DisplaySize.y * 0.5f);
    // Position and size apply only when ImGui has no stored placement for the window, so a moved
    // or resized window stays as it was left.
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.9f);
    bool keepOpen = true;
    if (ImGui::Begin("Inspector (F1)", &keepOpen)) {
        // While browsing, the tab bar is never begun, and section() draws headers instead;
        // EndTabBar below is skipped to match.
        if (browseAll_ || ImGui::BeginTabBar("sections")) {
            p.section("Objects", [&] { p.objects(*this, engine_); });
            p.section("Schedule", [&] { p.schedule(engine_); });
            p.section("Time", [&] { p.time(engine_); });
            p.section("Views", [&] { p.views(views_); });
            p.section("Prefs", [&] { p.preferences(engine_); });
            p.section("Frame", [&] { p.frame(); });
            if (!browseAll_)
                ImGui::EndTabBar();
        }
    }
    // ImGui requires End after every Begin, even one that returned false for a collapsed window.
    ImGui::End();
    // The window's close button clears keepOpen. Closing goes through setOpen so that step timing
    // stops too.
    if (!keepOpen)
        setOpen(false);
}

// Can be called repeatedly: an inspector that is already installed is returned as it is. Returns
// null when there is no render system or no window to draw in.
Inspector* installInspector(Engine& engine) {
    if (Inspector* existing = engine.subsystem<Inspector>())
        return existing;
    RenderSystem* render = engine.subsystem<RenderSystem>();
    if (!render || !render->hasWindow())
        return nullptr;
    auto inspector = std::make_unique<Inspector>(engine);
    // The raw pointer is taken before ownership moves to the engine, since the unique_ptr is empty
    // afterwards.
    Inspector* raw = inspector.get();
    engine.addSubsystem(std::move(inspector));
    return raw;
}

} // namespace engine
