// The 3D pass. Sections: shaders; GPU objects; frame collection; shadow map; cameras.
//
// Cameras mirror the world relative to OpenGL's right-handed view (their +X stays on the
// right of the picture), so front faces come out clockwise on screen: the colour pass
// culls with glFrontFace(GL_CW). The shadow pass looks from the light with an ordinary
// right-handed view and culls nothing.
#include "engine/render/Renderer.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Gl.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderSettings.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// ---------------------------------------------------------------- shaders

const char* litVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in vec3 iN0;
layout(location = 7) in vec3 iN1;
layout(location = 8) in vec3 iN2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in float iReceive;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLightPos;
out vec3 vWorld;
out float vReceive;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(iN0, iN1, iN2) * aNormal);
    vWorld = w.xyz;
    vNormal = n;
    vColor = iColor;
    vReceive = iReceive;
    vLightPos = uLightViewProj * vec4(w.xyz + n * uNormalOffset, 1.0);
    gl_Position = uViewProj * w;
}
)";

const char* litFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
in vec4 vLightPos;
in vec3 vWorld;
in float vReceive;
uniform int uLightCount;
uniform vec3 uLightDir[4];
uniform vec3 uLightColor[4];
uniform vec3 uAmbient;
uniform int uShadowMode;      // 0 none, 1 hard, 2 soft
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform vec3 uCameraPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;

float shadowAt(vec3 p) {
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0)
        return 1.0;
    float z = p.z - 0.0008;
    if (uShadowMode == 1)
        return texture(uShadowMap, vec3(p.xy, z));
    // Soft: two filtered taps half a texel apart, each comparing a 2 x 2 block.
    vec2 o = vec2(0.5, -0.5) * uShadowTexel;
    return 0.5 * (texture(uShadowMap, vec3(p.xy + o, z)) +
                  texture(uShadowMap, vec3(p.xy - o, z)));
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing)
        n = -n;
    // A touch of sky from above keeps unlit sides readable.
    vec3 light = uAmbient * (0.8 + 0.2 * n.y);
    if (uLightCount > 0) {
        float d = max(dot(n, -uLightDir[0]), 0.0);
        // Only faces turned to the light can be shadowed.
        if (d > 0.0 && uShadowMode > 0 && vReceive > 0.5) {
            vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
            d *= mix(1.0, shadowAt(p), uShadowStrength);
        }
        light += uLightColor[0] * d;
    }
    for (int i = 1; i < uLightCount; ++i)
        light += uLightColor[i] * max(dot(n, -uLightDir[i]), 0.0);
    vec3 c = vColor.rgb * light;
    if (uFog != 0) {
        float dist = length(vWorld - uCameraPos) * uFogDensity;
        c = mix(uFogColor, c, exp(-dist * dist));
    }
    fragColor = vec4(c, vColor.a);
}
)";

const char* depthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in mat4 iModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * iModel * vec4(aPos, 1.0); }
)";

const char* depthFragment = R"(#version 330 core
void main() {}
)";

const char* skyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec4 vFar; // the far-plane point, homogeneous, so it interpolates exactly
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vFar = uInvViewProj * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* skyFragment = R"(#version 330 core
in vec4 vFar;
uniform vec3 uCameraPos;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - uCameraPos);
    vec3 c;
    if (dir.y >= 0.0)
        c = mix(uHorizon, uSky, sqrt(dir.y));
    else
        c = mix(uHorizon, uGround, min(1.0, -dir.y * 4.0));
    fragColor = vec4(c, 1.0);
}
)";

GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v)
        return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// ---------------------------------------------------------------- GPU objects

struct Instance {
    glm::mat4 model;
    glm::vec3 n0, n1, n2;
    glm::vec4 color;
    float receive;
};
static_assert(sizeof(Instance) == 30 * sizeof(float));

// One shape of the frame with its bounding sphere (world centre, radius).
struct Item {
    Instance instance;
    glm::vec4 sphere;
    bool transparent;
    bool caster;
};

// The six planes of a view-projection's frustum, pointing inwards.
struct Frustum {
    std::array<glm::vec4, 6> planes;
    explicit Frustum(const glm::mat4& m) {
        auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                  row(3) - row(1), row(3) + row(2), row(3) - row(2)};
        for (auto& p : planes)
            p /= std::max(1e-12f, glm::length(glm::vec3(p)));
    }
    [[nodiscard]] bool sees(const glm::vec4& sphere) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), glm::vec3(sphere)) + p.w < -sphere.w)
                return false;
        return true;
    }
};

struct ShapeBuffers {
    GLuint vao = 0, depthVao = 0;
    GLuint vertices = 0, indices = 0;
    GLuint instances = 0, casters = 0;
    GLsizei indexCount = 0;
    std::size_t instanceCapacity = 0, casterCapacity = 0;
};

constexpr int shadowSize = 1024;

void setInstanceAttributes() {
    const GLsizei stride = sizeof(Instance);
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(GLuint(2 + c));
        glVertexAttribPointer(GLuint(2 + c), 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(sizeof(float) * 4 * std::size_t(c)));
        glVertexAttribDivisor(GLuint(2 + c), 1);
    }
    for (int c = 0; c < 3; ++c) {
        glEnableVertexAttribArray(GLuint(6 + c));
        glVertexAttribPointer(GLuint(6 + c), 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(sizeof(float) * (16 + 3 * std::size_t(c))));
        glVertexAttribDivisor(GLuint(6 + c), 1);
    }
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(sizeof(float) * 25));
    glVertexAttribDivisor(9, 1);
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(sizeof(float) * 29));
    glVertexAttribDivisor(10, 1);
}

void upload(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes)
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
}

} // namespace

struct Renderer::Gpu {
    GLuint lit = 0, depth = 0, sky = 0;
    GLuint skyVao = 0;
    GLuint shadowFbo = 0, shadowMap = 0;
    // By level of detail, then shape: detail * meshShapeCount + shape.
    std::array<ShapeBuffers, meshShapeCount * meshDetailLevels> shapes;

    // Uniform locations.
    GLint litViewProj = -1, litLightViewProj = -1, litNormalOffset = -1, litLightCount = -1,
          litLightDir = -1, litLightColor = -1, litAmbient = -1, litShadowMode = -1,
          litShadowStrength = -1, litShadowTexel = -1, litShadowMap = -1, litCameraPos = -1,
          litFog = -1, litFogColor = -1, litFogDensity = -1;
    GLint depthLightViewProj = -1;
    GLint skyInv = -1, skyCam = -1, skySky = -1, skyHorizon = -1, skyGround = -1;

    // This frame's shapes, by mesh; each camera and the shadow pass keep what they see.
    std::array<std::vector<Item>, meshShapeCount> items;
    std::array<float, meshShapeCount> meshRadius{};
    std::array<std::vector<Instance>, meshDetailLevels> visible;
    std::vector<glm::mat4> casters;
    std::vector<std::pair<float, Instance>> sorting;

    ~Gpu() {
        for (auto& s : shapes) {
            GLuint bufs[] = {s.vertices, s.indices, s.instances, s.casters};
            glDeleteBuffers(4, bufs);
            GLuint vaos[] = {s.vao, s.depthVao};
            glDeleteVertexArrays(2, vaos);
        }
        glDeleteVertexArrays(1, &skyVao);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowMap);
        glDeleteProgram(lit);
        glDeleteProgram(depth);
        glDeleteProgram(sky);
    }
};

std::unique_ptr<Renderer> Renderer::create(std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->gpu_ = std::make_unique<Gpu>();
    Gpu& g = *r->gpu_;
    g.lit = link(litVertex, litFragment, error);
    if (g.lit)
        g.depth = link(depthVertex, depthFragment, error);
    if (g.depth)
        g.sky = link(skyVertex, skyFragment, error);
    if (!g.sky)
        return nullptr;

    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    g.litViewProj = u(g.lit, "uViewProj");
    g.litLightViewProj = u(g.lit, "uLightViewProj");
    g.litNormalOffset = u(g.lit, "uNormalOffset");
    g.litLightCount = u(g.lit, "uLightCount");
    g.litLightDir = u(g.lit, "uLightDir");
    g.litLightColor = u(g.lit, "uLightColor");
    g.litAmbient = u(g.lit, "uAmbient");
    g.litShadowMode = u(g.lit, "uShadowMode");
    g.litShadowStrength = u(g.lit, "uShadowStrength");
    g.litShadowTexel = u(g.lit, "uShadowTexel");
    g.litShadowMap = u(g.lit, "uShadowMap");
    g.litCameraPos = u(g.lit, "uCameraPos");
    g.litFog = u(g.lit, "uFog");
    g.litFogColor = u(g.lit, "uFogColor");
    g.litFogDensity = u(g.lit, "uFogDensity");
    g.depthLightViewProj = u(g.depth, "uLightViewProj");
    g.skyInv = u(g.sky, "uInvViewProj");
    g.skyCam = u(g.sky, "uCameraPos");
    g.skySky = u(g.sky, "uSky");
    g.skyHorizon = u(g.sky, "uHorizon");
    g.skyGround = u(g.sky, "uGround");

    for (int k = 0; k < meshShapeCount * meshDetailLevels; ++k) {
        int i = k % meshShapeCount;
        const MeshData& m = meshOf(MeshShape(i), k / meshShapeCount);
        ShapeBuffers& s = g.shapes[std::size_t(k)];
        g.meshRadius[std::size_t(i)] =
            glm::length(glm::max(glm::abs(m.boundsMin), glm::abs(m.boundsMax)));
        std::vector<float> interleaved;
        interleaved.reserve(m.positions.size() * 6);
        for (std::size_t v = 0; v < m.positions.size(); ++v) {
            interleaved.insert(interleaved.end(),
                               {m.positions[v].x, m.positions[v].y, m.positions[v].z,
                                m.normals[v].x, m.normals[v].y, m.normals[v].z});
        }
        glGenVertexArrays(1, &s.vao);
        glGenVertexArrays(1, &s.depthVao);
        glGenBuffers(1, &s.vertices);
        glGenBuffers(1, &s.indices);
        glGenBuffers(1, &s.instances);
        glGenBuffers(1, &s.casters);
        s.indexCount = GLsizei(m.indices.size());

        glBindVertexArray(s.vao);
        glBindBuffer(GL_ARRAY_BUFFER, s.vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)),
                     interleaved.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)),
                     m.indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, s.instances);
        setInstanceAttributes();

        glBindVertexArray(s.depthVao);
        glBindBuffer(GL_ARRAY_BUFFER, s.vertices);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indices);
        glBindBuffer(GL_ARRAY_BUFFER, s.casters);
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(GLuint(2 + c));
            glVertexAttribPointer(GLuint(2 + c), 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<void*>(sizeof(float) * 4 * std::size_t(c)));
            glVertexAttribDivisor(GLuint(2 + c), 1);
        }
    }
    glBindVertexArray(0);
    glGenVertexArrays(1, &g.skyVao);

    glGenTextures(1, &g.shadowMap);
    glBindTexture(GL_TEXTURE_2D, g.shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &g.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowMap, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        error = "the shadow map's framebuffer is incomplete";
        return nullptr;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return r;
}

Renderer::~Renderer() = default;

// ---------------------------------------------------------------- frame

void Renderer::renderFrame(glm::ivec2 size) {
    stats_ = {};
    Gpu& g = *gpu_;
    for (auto& list : g.items)
        list.clear();
    for (MeshRenderer* m : MeshRenderer::enabledRenderers()) {
        if (!m->isActiveAndEnabled())
            continue;
        std::size_t s = std::size_t(m->shape);
        if (s >= std::size_t(meshShapeCount))
            continue;
        Item it;
        Instance& in = it.instance;
        in.model = m->transform().localToWorldMatrix();
        glm::mat3 basis = glm::mat3(in.model);
        float det = glm::determinant(basis);
        glm::mat3 nm = std::abs(det) > 1e-12f ? glm::transpose(glm::inverse(basis)) : glm::mat3(1);
        in.n0 = nm[0];
        in.n1 = nm[1];
        in.n2 = nm[2];
        in.color = m->color;
        in.receive = m->receiveShadows ? 1.0f : 0.0f;
        float scale =
            std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
        it.sphere = glm::vec4(glm::vec3(in.model[3]), g.meshRadius[s] * scale);
        it.transparent = m->color.a < 0.999f;
        it.caster = m->castShadows && m->color.a > 0.01f;
        g.items[s].push_back(it);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    for (Camera* c : Camera::allCameras()) {
        drawCamera(*c);
        ++stats_.cameras;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
}

void Renderer::drawCamera(const Camera& camera) {
    Gpu& g = *gpu_;
    const RenderSettingsData& rs = RenderSettings::current();
    glm::vec4 px = camera.pixelRect();
    // The pixel rect follows Screen, which the window keeps equal to its drawable size.
    glm::ivec4 vp(int(std::lround(px.x)), int(std::lround(px.y)), int(std::lround(px.z)),
                  int(std::lround(px.w)));
    glm::mat4 view = camera.viewMatrix();
    glm::mat4 proj = camera.projectionMatrix();
    glm::mat4 viewProj = proj * view;
    glm::vec3 camPos = camera.transform().position();
    glm::vec3 camFwd = glm::normalize(camera.transform().forward());

    // --- lights ---
    std::vector<const Light*> lights;
    const Light* shadowLight = nullptr;
    for (const Light* l : Light::enabledLights()) {
        if (!l->isActiveAndEnabled() || lights.size() == 4)
            continue;
        if (!shadowLight && l->shadows != LightShadows::None) {
            shadowLight = l;
            lights.insert(lights.begin(), l); // the shadowed light goes first
        } else {
            lights.push_back(l);
        }
    }

    // --- shadow map ---
    glm::mat4 lightViewProj(1);
    float texelWorld = 0;
    if (shadowLight) {
        glm::vec3 dir = shadowLight->direction();
        float reach = std::max(1.0f, std::min(rs.shadowDistance, camera.farClipPlane));
        float hh = camera.orthographic ? camera.orthographicSize
                                       : std::tan(glm::radians(camera.fieldOfView) / 2) * reach;
        float hw = hh * camera.aspect();
        glm::vec3 centre = camPos + camFwd * (reach * 0.5f);
        float radius = std::sqrt(hw * hw + hh * hh + reach * reach * 0.25f);
        glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        glm::mat4 lightView = glm::lookAt(centre - dir * radius * 2.0f, centre, up);
        glm::mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 0.05f, radius * 4);
        lightViewProj = lightProj * lightView;
        // Snap to whole shadow texels so edges do not crawl as the camera moves.
        glm::vec4 origin = lightViewProj * glm::vec4(0, 0, 0, 1);
        float half = float(shadowSize) / 2;
        glm::vec2 texel(origin.x * half, origin.y * half);
        glm::vec2 offset = (glm::round(texel) - texel) / half;
        lightViewProj = glm::translate(glm::mat4(1), glm::vec3(offset, 0)) * lightViewProj;
        texelWorld = 2 * radius / float(shadowSize);

        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        glUseProgram(g.depth);
        glUniformMatrix4fv(g.depthLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        // Shapes face the light the ordinary way here; their backs are not needed.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        Frustum lightBox(lightViewProj);
        for (int i = 0; i < meshShapeCount; ++i) {
            g.casters.clear();
            for (const Item& it : g.items[std::size_t(i)])
                if (it.caster && lightBox.sees(it.sphere))
                    g.casters.push_back(it.instance.model);
            if (g.casters.empty())
                continue;
            // Shadows are soft and small: the coarse meshes do.
            ShapeBuffers& s = g.shapes[std::size_t((meshDetailLevels - 1) * meshShapeCount + i)];
            upload(s.casters, s.casterCapacity, g.casters.data(),
                   g.casters.size() * sizeof(glm::mat4));
            glBindVertexArray(s.depthVao);
            glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT, nullptr,
                                    GLsizei(g.casters.size()));
            ++stats_.drawCalls;
        }
        glDisable(GL_CULL_FACE);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // --- clear ---
    glViewport(vp.x, vp.y, vp.z, vp.w);
    glScissor(vp.x, vp.y, vp.z, vp.w);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
    case CameraClear::Skybox:
        // The sky is drawn after the opaque shapes, only where they left the far plane.
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::SolidColor:
        glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                     camera.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Nothing:
        break;
    }

    // --- lit meshes ---
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glUseProgram(g.lit);
    glUniformMatrix4fv(g.litViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(g.litLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glUniform1f(g.litNormalOffset, texelWorld * 1.5f);
    glm::vec3 dirs[4], colors[4];
    for (std::size_t i = 0; i < lights.size(); ++i) {
        dirs[i] = lights[i]->direction();
        colors[i] = glm::vec3(lights[i]->color) * lights[i]->intensity;
    }
    glUniform1i(g.litLightCount, GLint(lights.size()));
    glUniform3fv(g.litLightDir, 4, glm::value_ptr(dirs[0]));
    glUniform3fv(g.litLightColor, 4, glm::value_ptr(colors[0]));
    glUniform3fv(g.litAmbient, 1, glm::value_ptr(rs.ambientLight));
    int mode = !shadowLight ? 0 : shadowLight->shadows == LightShadows::Hard ? 1 : 2;
    glUniform1i(g.litShadowMode, mode);
    glUniform1f(g.litShadowStrength,
                shadowLight ? std::clamp(shadowLight->shadowStrength, 0.0f, 1.0f) : 0.0f);
    glUniform1f(g.litShadowTexel, 1.0f / float(shadowSize));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.shadowMap);
    glUniform1i(g.litShadowMap, 0);
    glUniform3fv(g.litCameraPos, 1, glm::value_ptr(camPos));
    glUniform1i(g.litFog, rs.fog ? 1 : 0);
    glUniform3fv(g.litFogColor, 1, glm::value_ptr(rs.fogColor));
    glUniform1f(g.litFogDensity, rs.fogDensity);

    glDisable(GL_BLEND);
    Frustum seen(viewProj);
    // Pixels per world unit at depth 1 (perspective) or anywhere (orthographic).
    float pixelsPerUnit =
        camera.orthographic
            ? float(vp.w) / (2 * std::max(1e-4f, camera.orthographicSize))
            : float(vp.w) /
                  (2 * std::tan(glm::radians(std::clamp(camera.fieldOfView, 0.01f, 179.0f)) / 2));
    auto detailOf = [&](const Item& it) {
        float depth = camera.orthographic
                          ? 1.0f
                          : std::max(1e-3f, glm::dot(glm::vec3(it.sphere) - camPos, camFwd));
        float pixels = it.sphere.w / depth * pixelsPerUnit;
        return pixels < 28 ? meshDetailLevels - 1 : 0;
    };
    for (int i = 0; i < meshShapeCount; ++i) {
        for (auto& v : g.visible)
            v.clear();
        for (const Item& it : g.items[std::size_t(i)])
            if (!it.transparent && seen.sees(it.sphere))
                g.visible[std::size_t(detailOf(it))].push_back(it.instance);
        for (int d = 0; d < meshDetailLevels; ++d) {
            auto& list = g.visible[std::size_t(d)];
            if (list.empty())
                continue;
            ShapeBuffers& s = g.shapes[std::size_t(d * meshShapeCount + i)];
            upload(s.instances, s.instanceCapacity, list.data(), list.size() * sizeof(Instance));
            glBindVertexArray(s.vao);
            glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT, nullptr,
                                    GLsizei(list.size()));
            ++stats_.drawCalls;
            stats_.objects += int(list.size());
        }
    }

    if (camera.clearFlags == CameraClear::Skybox) {
        glDisable(GL_CULL_FACE);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glUseProgram(g.sky);
        glm::mat4 inv = glm::inverse(viewProj);
        glUniformMatrix4fv(g.skyInv, 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(g.skyCam, 1, glm::value_ptr(camPos));
        glUniform3fv(g.skySky, 1, glm::value_ptr(rs.skyColor));
        glUniform3fv(g.skyHorizon, 1, glm::value_ptr(rs.horizonColor));
        glUniform3fv(g.skyGround, 1, glm::value_ptr(rs.groundColor));
        glBindVertexArray(g.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glUseProgram(g.lit);
    }

    // Transparent shapes last, far to near within each shape, without writing depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (int i = 0; i < meshShapeCount; ++i) {
        g.sorting.clear();
        for (const Item& it : g.items[std::size_t(i)])
            if (it.transparent && seen.sees(it.sphere))
                g.sorting.push_back(
                    {glm::dot(glm::vec3(it.instance.model[3]) - camPos, camFwd), it.instance});
        if (g.sorting.empty())
            continue;
        std::stable_sort(g.sorting.begin(), g.sorting.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<Instance> sorted;
        sorted.reserve(g.sorting.size());
        for (const auto& p : g.sorting)
            sorted.push_back(p.second);
        ShapeBuffers& s = g.shapes[std::size_t(i)];
        upload(s.instances, s.instanceCapacity, sorted.data(), sorted.size() * sizeof(Instance));
        glBindVertexArray(s.vao);
        glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(sorted.size()));
        ++stats_.drawCalls;
        stats_.objects += int(sorted.size());
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
}

} // namespace engine
