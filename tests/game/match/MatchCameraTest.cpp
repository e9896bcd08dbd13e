// The match camera frames the arena wherever the player is: near a wall or in a corner
// the player stays on screen below the clock, only a small part of the view lies beyond
// the walls, and no wall stands between the camera and the player's feet.
#include "MatchTestSupport.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/render/Camera.hpp"

#include <cmath>

namespace {

using namespace match_test;

constexpr float kArenaEdge = 21; // outer faces of the walls, world units from the centre

// The share of screen points whose view ray meets the ground beyond the walls (or never
// meets it).
float shareBeyondTheWalls(const engine::Camera& cam, glm::vec2 screen) {
    int outside = 0, total = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 18; ++j) {
            const engine::Ray ray = cam.screenPointToRay({screen.x * i / 10, screen.y * j / 18});
            ++total;
            if (ray.direction.y >= 0) {
                ++outside;
                continue;
            }
            const glm::vec3 ground = ray.origin - ray.direction * (ray.origin.y / ray.direction.y);
            if (std::abs(ground.x) > kArenaEdge || std::abs(ground.z) > kArenaEdge)
                ++outside;
        }
    return float(outside) / float(total);
}

TEST(MatchCamera, FramesTheArenaNearItsWallsAndCorners) {
    // Nothing starts, so only the camera moves: it follows a stand-in for the player.
    MatchFixture m(MatchOptions{.edit = [](Json& scene) {
        componentOf(scene, "Manager", "match.Manager")["running"] = true;
    }});
    m.h().runFrames(2);
    engine::FollowCamera& follow = *m.manager().playerCam;
    engine::GameObject& spot = engine::createGameObject("Spot");
    follow.target = &spot.transform();
    const glm::vec2 screen{engine::Screen::width(), engine::Screen::height()};

    // Along a wall a fifth of the view may lie beyond it, in a corner (two walls) more.
    struct Case {
        glm::vec2 xz;
        float beyond;
    };
    const Case cases[] = {{{0, 0}, 0.0f},    {{0, 19}, 0.2f},   {{0, -19}, 0.2f},
                          {{19, 0}, 0.2f},   {{-19, 0}, 0.2f},  {{19, 19}, 0.3f},
                          {{-19, 19}, 0.3f}, {{19, -19}, 0.3f}, {{-19, -19}, 0.3f}};
    for (const auto& [xz, beyond] : cases) {
        SCOPED_TRACE(testing::Message() << "at " << xz.x << ", " << xz.y);
        spot.transform().setPosition({xz.x, 1, xz.y});
        follow.snap();
        const engine::Camera& cam = *engine::Camera::main();

        for (float height : {0.0f, 2.3f}) {
            const glm::vec3 p = cam.worldToScreenPoint({xz.x, height, xz.y});
            EXPECT_GT(p.x, 0.05f * screen.x);
            EXPECT_LT(p.x, 0.95f * screen.x);
            EXPECT_GT(p.y, 0.08f * screen.y);
            EXPECT_LT(p.y, 0.88f * screen.y) << "under the clock";
        }
        EXPECT_LE(shareBeyondTheWalls(cam, screen), beyond);

        const glm::vec3 eye = cam.transform().position();
        const glm::vec3 feet{xz.x, 0.2f, xz.y};
        engine::RaycastHit hit;
        if (engine::Physics::raycast(eye, feet - eye, hit, glm::distance(eye, feet))) {
            EXPECT_NE(hit.gameObject->name().rfind("Wall", 0), 0u) << hit.gameObject->name();
        }
    }
}

} // namespace
