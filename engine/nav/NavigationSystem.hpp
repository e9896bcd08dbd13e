// NavigationSystem: the navigation subsystem. When a scene loads it bakes the colliders of
// the objects marked static (walkable level geometry, the object or a parent) into a
// navigation mesh with the scene's settings.navigation, or finds that mesh in its cache;
// every frame it advances the crowd of enabled agents (DetourCrowd underneath) and moves
// their objects. Game code uses NavMeshAgent, not this.
#pragma once

#include "engine/core/frame/Subsystem.hpp"

#include <glm/glm.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

class NavMesh;
class NavMeshAgent;

class NavigationSystem final : public Subsystem {
public:
    NavigationSystem();
    ~NavigationSystem() override;

    // The running engine's navigation system, or nullptr.
    [[nodiscard]] static NavigationSystem* current();

    [[nodiscard]] int order() const override { return 10; }
    void advance(float dt, float unscaledDt) override;
    void sceneBuilt(Scene& scene) override;
    void sceneLoaded(Scene& scene) override;

    // Bakes the loaded objects' walkable colliders again with `scene`'s settings (scene
    // loads do this themselves); agents rejoin where they stand.
    void bake(Scene& scene);
    // Where baked meshes are kept and looked for ("" for nowhere): by default the user's
    // cache folder. A mesh is found again by a key of the walkable triangles and the
    // settings, so a scene whose geometry or settings change is baked anew; a file that
    // cannot be read is logged and baked again.
    void setCacheDir(std::filesystem::path dir);
    [[nodiscard]] const std::filesystem::path& cacheDir() const;
    // Whether the current mesh came from the cache rather than a bake.
    [[nodiscard]] bool meshFromCache() const;
    // The baked mesh, or nullptr when the scene has no walkable geometry.
    [[nodiscard]] const NavMesh* navMesh() const;
    [[nodiscard]] std::size_t agentCount() const;

    // From NavMeshAgent.
    void add(NavMeshAgent& agent);
    void remove(NavMeshAgent& agent);
    bool setDestination(NavMeshAgent& agent, glm::vec3 target);
    bool setStopped(NavMeshAgent& agent, bool stopped, const char* operation);
    bool warp(NavMeshAgent& agent, glm::vec3 position);
    [[nodiscard]] float remainingDistance(const NavMeshAgent& agent) const;

    // Read-only, for debug drawing: the corners the agent is walking through, from where
    // it stands to its destination; empty when it has no way to go.
    [[nodiscard]] std::vector<glm::vec3> agentPath(const NavMeshAgent& agent) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
