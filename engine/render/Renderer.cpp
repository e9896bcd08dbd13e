// The 3D pass. Sections: shaders (sources in shaders/*.glsl); GPU objects; frame: collection,
// then per camera the shadow pass, clear, opaque pass, sky and transparent pass.
//
// Cameras mirror the world relative to OpenGL's right-handed view (their +X stays on the
// right of the picture), so front faces come out clockwise on screen: the colour pass
// culls with glFrontFace(GL_CW). The shadow pass looks from the light with an ordinary
// right-handed view and culls with GL_CCW.
#include "engine/render/Renderer.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/GlInternal.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/ShadersInternal.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// ---------------------------------------------------------------- shaders

GLuint compile(GLenum kind, const char* source, std::string& error) {
    // Returns the shader's name, or 0 with the driver's log in `error`. GL does not give out 0 as
    // a shader name, so it can stand for failure.
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit, and GL ends it with a null character.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles both stages and links them; returns 0 with the reason in `error`, having deleted
// whatever was created on the way.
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
    // Deleting an attached shader just marks it: GL frees it together with the program, so nobody
    // has to keep the two names.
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
    // One instance as it is copied byte for byte into the instance buffer. In floats, the matrix
    // starts at 0, the normal columns at 16, the colour at 25 and `receive` at 29.
    glm::mat4 model;
    // Columns of the matrix that turns normals to world space.
    glm::vec3 n0, n1, n2;
    glm::vec4 color;
    float receive;
};
// Padding or a new field would shift the data away from the offsets written out in
// setInstanceAttributes; this stops the build instead.
static_assert(sizeof(Instance) == 30 * sizeof(float));

// One shape of the frame with its bounding sphere (world centre, radius).
struct Item {
    Instance instance;
    glm::vec4 sphere;
    bool transparent;
    // Independent of `transparent`, so a see-through shape can still cast a shadow.
    bool caster;
};

// The six planes of a view-projection's frustum, pointing inwards.
struct Frustum {
    std::array<glm::vec4, 6> planes;
    explicit Frustum(const glm::mat4& m) {
        // glm stores matrices by column, so a row has to be gathered across the four columns.
        auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        // A point is inside when -w <= x, y, z <= w in clip space. Each inequality gives one
        // plane: -w <= x becomes row 3 plus row 0, and x <= w becomes row 3 minus row 0.
        planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                  row(3) - row(1), row(3) + row(2), row(3) - row(2)};
        // With unit normals, the dot product in sees is a distance in world units that can be
        // compared with a radius. The lower bound prevents division by zero for a degenerate
        // matrix.
        for (auto& p : planes)
            p /= std::max(1e-12f, glm::length(glm::vec3(p)));
    }
    [[nodiscard]] bool sees(const glm::vec4& sphere) const {
        // Rejects a sphere that lies wholly behind one plane. With radius 2, a centre 1.5 behind a
        // plane stays and one 2.5 behind is dropped. A sphere near a corner may pass though it is
        // outside, which costs a draw but loses nothing visible.
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), glm::vec3(sphere)) + p.w < -sphere.w)
                return false;
        return true;
    }
};

// The two vertex arrays share `vertices` and `indices`; `vao` reads its instances from `instances`
// and `depthVao` from `casters`. Capacities are in bytes and start at zero, so the first upload
// allocates the storage.
struct ShapeBuffers {
    GLuint vao = 0, depthVao = 0;
    GLuint vertices = 0, indices = 0;
    GLuint instances = 0, casters = 0;
    GLsizei indexCount = 0;
    std::size_t instanceCapacity = 0, casterCapacity = 0;
};

// Texels along each side of the square shadow map. The texture, its viewport, the texel snapping
// and the shader's texel size all derive from it.
constexpr int shadowSize = 1024;

void setInstanceAttributes() {
    // Works on the vertex array and the GL_ARRAY_BUFFER bound by the caller. The locations must
    // match the lit vertex shader: 2 to 5 for the matrix, 6 to 8 for the normal columns, 9 for the
    // colour, 10 for `receive`.
    const GLsizei stride = sizeof(Instance);
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(GLuint(2 + c));
        // An attribute holds at most four floats, so the matrix goes in as four columns, 16 bytes
        // apart.
        glVertexAttribPointer(GLuint(2 + c), 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(sizeof(float) * 4 * std::size_t(c)));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(GLuint(2 + c), 1);
    }
    for (int c = 0; c < 3; ++c) {
        glEnableVertexAttribArray(GLuint(6 + c));
        // The columns start at floats 16, 19 and 22, which are bytes 64, 76 and 88.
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

// Fills a buffer from its start and grows it when needed, at least doubling it so that slowly
// growing scenes seldom reallocate. An instance takes 120 bytes: going from 10 to 11 with a
// capacity of 1200 needs 1320 and allocates 2400. Buffers do not shrink.
void upload(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        // New storage under the same buffer name, so the vertex arrays that refer to it stay
        // valid.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes)
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
}

} // namespace

// Holds every GL object of the renderer together with the lists refilled each frame. It must be
// destroyed while its GL context is current.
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
    // Reach of each mesh from its own origin, before any scaling.
    std::array<float, meshShapeCount> meshRadius{};
    // Scratch lists: they are cleared and refilled for each shape, which keeps their memory from
    // one frame to the next.
    std::array<std::vector<Instance>, meshDetailLevels> visible;
    std::vector<glm::mat4> casters;
    std::vector<std::pair<float, Instance>> sorting;
    std::vector<Instance> sorted;

    bool buildPrograms(std::string& error);
    void buildShapes();
    bool buildShadowMap(std::string& error);
    // Also runs on a half-built object when create fails. GL ignores the name 0 in these calls, so
    // parts that were not made need no check.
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

// Each program is linked only if the one before it succeeded, so testing `sky` covers all three.
// Programs already linked are left to the destructor.
bool Renderer::Gpu::buildPrograms(std::string& error) {
    lit = link(shaders::litVertex, shaders::litFragment, error);
    if (lit)
        depth = link(shaders::depthVertex, shaders::depthFragment, error);
    if (depth)
        sky = link(shaders::skyVertex, shaders::skyFragment, error);
    if (!sky)
        return false;

    // A name the linked program does not use gives -1, and GL ignores a uniform set at -1.
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    litViewProj = u(lit, "uViewProj");
    litLightViewProj = u(lit, "uLightViewProj");
    litNormalOffset = u(lit, "uNormalOffset");
    litLightCount = u(lit, "uLightCount");
    litLightDir = u(lit, "uLightDir");
    litLightColor = u(lit, "uLightColor");
    litAmbient = u(lit, "uAmbient");
    litShadowMode = u(lit, "uShadowMode");
    litShadowStrength = u(lit, "uShadowStrength");
    litShadowTexel = u(lit, "uShadowTexel");
    litShadowMap = u(lit, "uShadowMap");
    litCameraPos = u(lit, "uCameraPos");
    litFog = u(lit, "uFog");
    litFogColor = u(lit, "uFogColor");
    litFogDensity = u(lit, "uFogDensity");
    depthLightViewProj = u(depth, "uLightViewProj");
    skyInv = u(sky, "uInvViewProj");
    skyCam = u(sky, "uCameraPos");
    skySky = u(sky, "uSky");
    skyHorizon = u(sky, "uHorizon");
    skyGround = u(sky, "uGround");
    return true;
}

// Each shape at each level of detail: its vertices, indices and instance buffers, with
// one vertex array for the colour pass and one for the shadow pass.
void Renderer::Gpu::buildShapes() {
    // Walks the shapes of detail 0, then those of detail 1, and so on. If there were 4 shapes, k =
    // 6 would be shape 2 at detail 1.
    for (int k = 0; k < meshShapeCount * meshDetailLevels; ++k) {
        int i = k % meshShapeCount;
        const MeshData& m = meshOf(MeshShape(i), k / meshShapeCount);
        ShapeBuffers& s = shapes[std::size_t(k)];
        // Distance from the mesh's origin to the farthest corner its bounds could have, because
        // collect centres the sphere on the object's origin. Bounds from -0.5 to 0.5 on each axis
        // give about 0.87.
        meshRadius[std::size_t(i)] =
            glm::length(glm::max(glm::abs(m.boundsMin), glm::abs(m.boundsMax)));
        std::vector<float> interleaved;
        interleaved.reserve(m.positions.size() * 6);
        // Six floats per vertex, position then normal; the mesh must supply as many normals as
        // positions.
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
        // The index buffer's binding is stored in the vertex array, so it has to be bound while
        // that array is.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)),
                     m.indices.data(), GL_STATIC_DRAW);
        // Attribute pointers capture the array buffer bound at the time of the call, so the
        // instance buffer must be bound before they are set.
        glBindBuffer(GL_ARRAY_BUFFER, s.instances);
        setInstanceAttributes();

        // The shadow pass needs positions and model matrices only, so this array skips the normals
        // and reads bare matrices, 64 bytes apart, from `casters`.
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
    // Unbinds the last array so that later buffer bindings cannot alter it.
    glBindVertexArray(0);
}

// Makes a depth texture and a framebuffer that renders into it; shadowPass refills the same map
// for each camera that needs one.
bool Renderer::Gpu::buildShadowMap(std::string& error) {
    glGenTextures(1, &shadowMap);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Together with the compare mode below, linear filtering lets the hardware blend the results
    // of neighbouring depth comparisons, which softens shadow edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the outcome of a comparison instead of the depth: it passes where the
    // tested depth is no greater than the stored one, meaning nothing nearer to the light is in
    // the way.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    // The framebuffer has no colour attachment, so drawing and reading colour are turned off;
    // older GL versions call it incomplete otherwise.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        error = "the shadow map's framebuffer is incomplete";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Needs a current GL context with its functions loaded. On failure the partly built object is
// destroyed on return, which releases what it had made.
std::unique_ptr<Renderer> Renderer::create(std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->gpu_ = std::make_unique<Gpu>();
    Gpu& g = *r->gpu_;
    if (!g.buildPrograms(error))
        return nullptr;
    g.buildShapes();
    // Has no attributes, but a core profile refuses to draw without a vertex array bound.
    glGenVertexArrays(1, &g.skyVao);
    if (!g.buildShadowMap(error))
        return nullptr;
    return r;
}

// Defined here, where Gpu is a complete type and can be destroyed.
Renderer::~Renderer() = default;

// ---------------------------------------------------------------- frame

// One camera's view of the frame.
struct Renderer::View {
    // A reference, so the view must not outlive the camera; drawCamera builds it and drops it
    // within one call.
    const Camera& camera;
    glm::ivec4 viewport; // pixels: x, y from the bottom-left, width, height
    glm::mat4 viewProj;
    // `forward` has unit length, so a dot product with it gives a depth in world units.
    glm::vec3 position, forward;
};

// The lights one camera uses: at most four, the shadowed one first, and its shadow map.
struct Renderer::Lighting {
    std::vector<const Light*> lights;
    // Null when none of the chosen lights casts shadows; the two fields below then keep their
    // defaults and no shadow pass runs.
    const Light* shadowLight = nullptr;
    glm::mat4 lightViewProj{1};
    float texelWorld = 0; // world units per shadow texel
};

// Gathers the shapes once, clears the whole surface, then draws the cameras in the order given,
// each over the result of the ones before.
void Renderer::renderFrame(glm::ivec2 size, const RenderScene& scene) {
    stats_ = {};
    collect(scene.meshRenderers);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
    // glClear obeys the scissor box and the write masks, so what earlier drawing left of them is
    // undone before the clear.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // Without a camera nothing else would draw the backdrop.
    if (scene.cameras.empty() && scene.backdrop)
        scene.backdrop();
    for (const Camera* c : scene.cameras) {
        // The count is still zero for the first camera, the one that receives the backdrop.
        drawCamera(*c, scene, stats_.cameras == 0);
        ++stats_.cameras;
    }
    // Leaves plain state behind for whoever draws next, such as the painter's overlays.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
}

// This frame's shapes by mesh, with their bounds, for every camera and shadow pass.
void Renderer::collect(std::span<MeshRenderer* const> renderers) {
    Gpu& g = *gpu_;
    for (auto& list : g.items)
        list.clear();
    for (const MeshRenderer* m : renderers) {
        if (!m->isActiveAndEnabled())
            continue;
        // A negative value turns into a huge one in the conversion, so this one test rejects both
        // ends before the shape is used as an index.
        std::size_t s = std::size_t(m->shape);
        if (s >= std::size_t(meshShapeCount))
            continue;
        Item it;
        Instance& in = it.instance;
        in.model = m->transform().localToWorldMatrix();
        glm::mat3 basis = glm::mat3(in.model);
        float det = glm::determinant(basis);
        // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
        // scales a normal's x by 0.5. An object flattened to zero on an axis has no inverse and
        // falls back to the identity.
        glm::mat3 nm = std::abs(det) > 1e-12f ? glm::transpose(glm::inverse(basis)) : glm::mat3(1);
        in.n0 = nm[0];
        in.n1 = nm[1];
        in.n2 = nm[2];
        in.color = m->color;
        in.receive = m->receiveShadows ? 1.0f : 0.0f;
        // The longest axis keeps the sphere large enough under uneven scale: a mesh radius of 0.87
        // with scale (1, 3, 1) gives about 2.6.
        float scale =
            std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
        it.sphere = glm::vec4(glm::vec3(in.model[3]), g.meshRadius[s] * scale);
        // Alpha 0.999 and above counts as opaque, which lets rounding in a colour pass. Casting
        // needs alpha above 0.01, and since the shadow pass receives no colour, a half-transparent
        // shape casts a full shadow.
        it.transparent = m->color.a < 0.999f;
        it.caster = m->castShadows && m->color.a > 0.01f;
        g.items[s].push_back(it);
    }
}

void Renderer::drawCamera(const Camera& camera, const RenderScene& scene, bool first) {
    glm::vec4 px = camera.pixelRect();
    // The pixel rect follows Screen, which the window keeps equal to its drawable size.
    View view{camera,
              glm::ivec4(int(std::lround(px.x)), int(std::lround(px.y)), int(std::lround(px.z)),
                         int(std::lround(px.w))),
              camera.projectionMatrix() * camera.viewMatrix(), camera.transform().position(),
              glm::normalize(camera.transform().forward())};
    // Shadows come before clearView because the shadow pass switches the framebuffer, the viewport
    // and the scissor test, which clearView then sets for the picture.
    Lighting lighting = pickLights(scene.lights);
    if (lighting.shadowLight)
        shadowPass(view, lighting, scene.settings);
    clearView(view);
    bool sky = camera.clearFlags == CameraClear::Skybox;
    bool backdrop = first && scene.backdrop;
    if (backdrop) {
        // The backdrop lies on the sky and under every shape: the sky first, everywhere.
        if (sky)
            skyPass(view, scene.settings);
        scene.backdrop();
    }
    // Sets up the lit program and its state from scratch, so it does not matter what the backdrop
    // left bound.
    opaquePass(view, lighting, scene.settings);
    // Drawn after the opaque shapes, the sky is shaded only where they left it visible, yet it is
    // in place before transparent shapes blend over it.
    if (sky && !backdrop)
        skyPass(view, scene.settings);
    transparentPass(view);
    // Puts back GL's default winding, which the colour passes had reversed.
    glFrontFace(GL_CCW);
}

Renderer::Lighting Renderer::pickLights(std::span<Light* const> enabled) {
    Lighting out;
    for (const Light* l : enabled) {
        // The limit of four matches the arrays in useLitProgram. Lights count in the order they
        // were enabled, so a fifth active one is left out even if it casts shadows.
        if (!l->isActiveAndEnabled() || out.lights.size() == 4)
            continue;
        // Only the first shadow-casting light gets the map; others still shine, without shadows.
        // Lights A, B and C with shadows on B come out as B, A, C.
        if (!out.shadowLight && l->shadows != LightShadows::None) {
            out.shadowLight = l;
            out.lights.insert(out.lights.begin(), l); // the shadowed light goes first
        } else {
            out.lights.push_back(l);
        }
    }
    return out;
}

// The shadowed light's view: an orthographic box around the part of the camera's view
// within the shadow distance, snapped to whole texels.
void Renderer::fitShadowBox(const View& view, float shadowDistance, Lighting& lighting) {
    const Camera& camera = view.camera;
    glm::vec3 camPos = view.position, camFwd = view.forward;
    glm::vec3 dir = lighting.shadowLight->direction();
    // Shadows end at the far plane when that is nearer, but cover at least one unit.
    float reach = std::max(1.0f, std::min(shadowDistance, camera.farClipPlane));
    // Half the height of the view at distance `reach`. A 60 degree field of view over 40 units
    // gives about 23.1, and at an aspect of 16:9 the half width is about 41.1.
    float hh = camera.orthographic ? camera.orthographicSize
                                   : std::tan(glm::radians(camera.fieldOfView) / 2) * reach;
    float hw = hh * camera.aspect();
    glm::vec3 centre = camPos + camFwd * (reach * 0.5f);
    // Radius of a sphere around the middle of the view that reaches its far corners; with the
    // numbers above and half the reach, 20, it is about 51.2. It does not depend on where the
    // camera looks, so the box keeps its size as the camera turns.
    float radius = std::sqrt(hw * hw + hh * hh + reach * reach * 0.25f);
    // lookAt breaks down when the up vector is parallel to the view, so a nearly vertical light
    // uses z instead.
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // The eye stands two radii back and the box is four radii deep, so shapes up to nearly a
    // radius beyond the sphere on the light's side still cast shadows into it.
    glm::mat4 lightView = glm::lookAt(centre - dir * radius * 2.0f, centre, up);
    glm::mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 0.05f, radius * 4);
    glm::mat4 lightViewProj = lightProj * lightView;
    // Snap to whole shadow texels so edges do not crawl as the camera moves.
    glm::vec4 origin = lightViewProj * glm::vec4(0, 0, 0, 1);
    // The box spans -1 to 1 across the map, so half the map's size turns such a coordinate into
    // texels: 0.3 is 153.6 texels, which rounds to 154 and gives an offset of 0.4 / 512.
    float half = float(shadowSize) / 2;
    glm::vec2 texel(origin.x * half, origin.y * half);
    glm::vec2 offset = (glm::round(texel) - texel) / half;
    // The shift is applied after the projection, where it moves the whole picture by less than one
    // texel.
    lighting.lightViewProj = glm::translate(glm::mat4(1), glm::vec3(offset, 0)) * lightViewProj;
    // A radius of 51.2 makes a texel about 0.1 units wide.
    lighting.texelWorld = 2 * radius / float(shadowSize);
}

void Renderer::shadowPass(const View& view, Lighting& lighting,
                          const RenderSettingsData& settings) {
    Gpu& g = *gpu_;
    fitShadowBox(view, settings.shadowDistance, lighting);

    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Works only with depth writes on, which is why the mask is set above.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, so that lit surfaces do not shadow
    // themselves in speckles.
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(g.depth);
    glUniformMatrix4fv(g.depthLightViewProj, 1, GL_FALSE, glm::value_ptr(lighting.lightViewProj));
    // Shapes face the light the ordinary way here; their backs are not needed.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    // Casters are tested against the light's box, not the camera's view, so a shape outside the
    // picture can still throw a shadow into it.
    Frustum lightBox(lighting.lightViewProj);
    for (int i = 0; i < meshShapeCount; ++i) {
        g.casters.clear();
        for (const Item& it : g.items[std::size_t(i)])
            if (it.caster && lightBox.sees(it.sphere))
                g.casters.push_back(it.instance.model);
        if (g.casters.empty())
            continue;
        // Shadows are soft and small: the coarse meshes do.
        ShapeBuffers& s = g.shapes[std::size_t((meshDetailLevels - 1) * meshShapeCount + i)];
        upload(s.casters, s.casterCapacity, g.casters.data(), g.casters.size() * sizeof(glm::mat4));
        glBindVertexArray(s.depthVao);
        glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(g.casters.size()));
        ++stats_.drawCalls;
    }
    glDisable(GL_CULL_FACE);
    // Left on, the offset would also shift the depths of the colour passes.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::clearView(const View& view) {
    const glm::ivec4& vp = view.viewport;
    glViewport(vp.x, vp.y, vp.z, vp.w);
    // The viewport does not limit glClear, but the scissor box does: it keeps the clear inside
    // this camera's rectangle when several share the surface.
    glScissor(vp.x, vp.y, vp.z, vp.w);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const Camera& camera = view.camera;
    // Modes that leave the colour alone show what earlier cameras drew here. `Depth` puts this
    // camera's shapes over that picture, while `Nothing` also lets the old depths hide them.
    switch (camera.clearFlags) {
    case CameraClear::Skybox:
        // The sky is drawn after the opaque shapes, only where they left the far plane
        // (before them when a backdrop goes on it).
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
}

// Binds the lit program with this camera's uniforms, depth testing and culling on (the
// later passes keep it).
void Renderer::useLitProgram(const View& view, const Lighting& lighting,
                             const RenderSettingsData& settings) {
    Gpu& g = *gpu_;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glUseProgram(g.lit);
    glUniformMatrix4fv(g.litViewProj, 1, GL_FALSE, glm::value_ptr(view.viewProj));
    glUniformMatrix4fv(g.litLightViewProj, 1, GL_FALSE, glm::value_ptr(lighting.lightViewProj));
    // Moves the shadow lookup off the surface by one and a half texels in world units, 0.15 for a
    // texel of 0.1, and by nothing when there is no shadow.
    glUniform1f(g.litNormalOffset, lighting.texelWorld * 1.5f);
    // Filled from the front, so the shadowed light that pickLights put first is at index 0 in the
    // shader too.
    glm::vec3 dirs[4], colors[4];
    for (std::size_t i = 0; i < lighting.lights.size(); ++i) {
        dirs[i] = lighting.lights[i]->direction();
        colors[i] = glm::vec3(lighting.lights[i]->color) * lighting.lights[i]->intensity;
    }
    const Light* shadowLight = lighting.shadowLight;
    glUniform1i(g.litLightCount, GLint(lighting.lights.size()));
    glUniform3fv(g.litLightDir, 4, glm::value_ptr(dirs[0]));
    glUniform3fv(g.litLightColor, 4, glm::value_ptr(colors[0]));
    glUniform3fv(g.litAmbient, 1, glm::value_ptr(settings.ambientLight));
    // 0 is no shadow, 1 hard and 2 soft; the shader must use the same numbers.
    int mode = !shadowLight ? 0 : shadowLight->shadows == LightShadows::Hard ? 1 : 2;
    glUniform1i(g.litShadowMode, mode);
    glUniform1f(g.litShadowStrength,
                shadowLight ? std::clamp(shadowLight->shadowStrength, 0.0f, 1.0f) : 0.0f);
    glUniform1f(g.litShadowTexel, 1.0f / float(shadowSize));
    glActiveTexture(GL_TEXTURE0);
    // Bound to unit 0 even without shadows; the sampler uniform below names that unit.
    glBindTexture(GL_TEXTURE_2D, g.shadowMap);
    glUniform1i(g.litShadowMap, 0);
    glUniform3fv(g.litCameraPos, 1, glm::value_ptr(view.position));
    glUniform1i(g.litFog, settings.fog ? 1 : 0);
    glUniform3fv(g.litFogColor, 1, glm::value_ptr(settings.fogColor));
    glUniform1f(g.litFogDensity, settings.fogDensity);
}

// Opaque shapes, instanced by shape and level of detail.
void Renderer::opaquePass(const View& view, const Lighting& lighting,
                          const RenderSettingsData& settings) {
    Gpu& g = *gpu_;
    const Camera& camera = view.camera;
    useLitProgram(view, lighting, settings);
    glDisable(GL_BLEND);
    Frustum seen(view.viewProj);
    // Pixels per world unit at depth 1 (perspective) or anywhere (orthographic).
    float pixelsPerUnit =
        camera.orthographic
            ? float(view.viewport.w) / (2 * std::max(1e-4f, camera.orthographicSize))
            : float(view.viewport.w) /
                  (2 * std::tan(glm::radians(std::clamp(camera.fieldOfView, 0.01f, 179.0f)) / 2));
    // Chooses the detail from the sphere's radius in pixels. With a viewport 720 high and a 60
    // degree view there are about 624 pixels per unit at depth 1: a radius of 1 covers 31 pixels
    // at depth 20 and stays fine, but 25 at depth 25 and turns coarse.
    auto detailOf = [&](const Item& it) {
        // A sphere around the camera may have its centre behind it; the lower bound keeps the
        // division valid and yields the fine mesh.
        float depth =
            camera.orthographic
                ? 1.0f
                : std::max(1e-3f, glm::dot(glm::vec3(it.sphere) - view.position, view.forward));
        float pixels = it.sphere.w / depth * pixelsPerUnit;
        return pixels < 28 ? meshDetailLevels - 1 : 0;
    };
    for (int i = 0; i < meshShapeCount; ++i) {
        for (auto& v : g.visible)
            v.clear();
        // One pass over the shape's items sorts them by detail, so each detail level needs a
        // single instanced draw.
        for (const Item& it : g.items[std::size_t(i)])
            if (!it.transparent && seen.sees(it.sphere))
                g.visible[std::size_t(detailOf(it))].push_back(it.instance);
        for (int d = 0; d < meshDetailLevels; ++d) {
            auto& list = g.visible[std::size_t(d)];
            if (list.empty())
                continue;
            ShapeBuffers& s = g.shapes[std::size_t(d * meshShapeCount + i)];
            // The next camera refills the same buffer. GL carries out commands in order, so the
            // draw issued here still sees this data.
            upload(s.instances, s.instanceCapacity, list.data(), list.size() * sizeof(Instance));
            glBindVertexArray(s.vao);
            glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT, nullptr,
                                    GLsizei(list.size()));
            ++stats_.drawCalls;
            stats_.objects += int(list.size());
        }
    }
}

// Restores the lit program and the opaque pass's depth and cull state after itself.
void Renderer::skyPass(const View& view, const RenderSettingsData& settings) {
    Gpu& g = *gpu_;
    glDisable(GL_CULL_FACE);
    // The sky lies at the far plane, at the depth the clear wrote; the strict GL_LESS would reject
    // it everywhere.
    glDepthFunc(GL_LEQUAL);
    // Keeps the sky from writing depth, so that it hides nothing drawn later.
    glDepthMask(GL_FALSE);
    glUseProgram(g.sky);
    glm::mat4 inv = glm::inverse(view.viewProj);
    glUniformMatrix4fv(g.skyInv, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(g.skyCam, 1, glm::value_ptr(view.position));
    glUniform3fv(g.skySky, 1, glm::value_ptr(settings.skyColor));
    glUniform3fv(g.skyHorizon, 1, glm::value_ptr(settings.horizonColor));
    glUniform3fv(g.skyGround, 1, glm::value_ptr(settings.groundColor));
    glBindVertexArray(g.skyVao);
    // Draws three vertices with no buffer behind them; the vertex shader has to produce their
    // positions itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    // Uniform values belong to the program, so those set by useLitProgram still hold when it is
    // bound again.
    glUseProgram(g.lit);
}

// Transparent shapes last, far to near within each shape, without writing depth. Uses
// the lit program as the opaque pass left it.
void Renderer::transparentPass(const View& view) {
    Gpu& g = *gpu_;
    Frustum seen(view.viewProj);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Shapes are still tested against the opaque depths, but do not hide one another, so all of
    // them blend.
    glDepthMask(GL_FALSE);
    for (int i = 0; i < meshShapeCount; ++i) {
        g.sorting.clear();
        for (const Item& it : g.items[std::size_t(i)])
            if (it.transparent && seen.sees(it.sphere))
                g.sorting.push_back(
                    {glm::dot(glm::vec3(it.instance.model[3]) - view.position, view.forward),
                     it.instance});
        if (g.sorting.empty())
            continue;
        // Depth runs along the view to each object's origin: 3, 8 and 5 are drawn as 8, 5, 3. The
        // stable sort keeps equal depths in the order collected, so they do not swap from frame to
        // frame.
        std::stable_sort(g.sorting.begin(), g.sorting.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        g.sorted.clear();
        for (const auto& p : g.sorting)
            g.sorted.push_back(p.second);
        // Index `i` alone means detail 0, so transparent shapes use the fine mesh at any distance.
        ShapeBuffers& s = g.shapes[std::size_t(i)];
        upload(s.instances, s.instanceCapacity, g.sorted.data(),
               g.sorted.size() * sizeof(Instance));
        glBindVertexArray(s.vao);
        glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(g.sorted.size()));
        ++stats_.drawCalls;
        stats_.objects += int(g.sorted.size());
    }
    // Brings back the depth writes and the lack of blending that the next camera's drawing starts
    // from.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

} // namespace engine
