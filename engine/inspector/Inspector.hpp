// Inspector: the F1 debug window over the game (Dear ImGui, sharing the painter's context):
// the loaded scenes' object tree and the kept objects, the selected object's transform and
// its components' registered fields, the pending named operations and routines, the time
// scale, debug shapes in the 3D view (colliders, contacts, navigation mesh, agent paths),
// the preference store and the last frame's time per step.
//
// It only exists in the window (installInspector makes none headless) and only looks: the
// game changes when a person edits a value, through the same field codecs as --set. While
// closed it draws nothing and measures nothing. While it wants the mouse or keyboard
// (the pointer over its window, a field being typed in), those events do not reach the game.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/frame/Subsystem.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Component;
class Engine;
class GameObject;
class Painter;

// The debug shapes drawn over the 3D view while the inspector is open.
struct DebugViews {
    bool colliders = false;  // wireframes; triggers in another colour
    bool contacts = false;   // contact points with their normals
    bool navMesh = false;    // the baked navigation mesh
    bool agentPaths = false; // each moving agent's way to its destination
};

class Inspector final : public Subsystem {
public:
    explicit Inspector(Engine& engine);
    ~Inspector() override;
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // After input (-10), which has read the frame's keys: F1 opens and closes.
    [[nodiscard]] int order() const override { return -5; }
    void beginFrame() override;

    // The running engine's inspector, or nullptr (always in headless runs).
    [[nodiscard]] static Inspector* current();

    [[nodiscard]] bool isOpen() const { return open_; }
    void setOpen(bool open);

    [[nodiscard]] DebugViews& debugViews() { return views_; }
    // The object whose transform and components are shown (none when it is gone).
    [[nodiscard]] GameObject* selected() const;
    void select(GameObject* object);

    // Opens every tree node and section, selects the next object each frame and turns
    // every debug view on: a walk over all there is to see, for checking that looking
    // changes nothing.
    void setBrowseAll(bool on) { browseAll_ = on; }

private:
    struct Panels;
    void paint(Painter& painter);
    bool capture(const void* sdlEvent) const;

    Engine& engine_;
    std::unique_ptr<Panels> panels_;
    DebugViews views_;
    Ref<GameObject> selected_;
    bool open_ = false;
    bool browseAll_ = false;
    int overlay_ = 0;
};

// Adds the inspector when the engine draws into a shown window; returns it, or nullptr
// (headless runs, tests, tools) with nothing added.
Inspector* installInspector(Engine& engine);

// The inspector's edit path: parses `json` and writes it into the registered field
// `field` of `target` through the field's codec, as --set does (references are paths in
// the target's scene). Returns "" or the reason, which is also logged.
std::string editField(Component& target, std::string_view field, std::string_view json);

} // namespace engine
