#include "engine/render/Light.hpp"

#include "engine/core/Transform.hpp"

#include <algorithm>

namespace engine {

namespace {
std::vector<Light*>& registry() {
    static std::vector<Light*> r;
    return r;
}
void forget(Light* l) {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), l), r.end());
}
} // namespace

glm::vec3 Light::direction() const {
    glm::vec3 f = transform().forward();
    float len = glm::length(f);
    return len > 0 ? f / len : glm::vec3(0, -1, 0);
}

void Light::onEnable() {
    forget(this);
    registry().push_back(this);
}
void Light::onDisable() {
    forget(this);
}
Light::~Light() {
    forget(this);
}

const std::vector<Light*>& Light::enabledLights() {
    return registry();
}

} // namespace engine
