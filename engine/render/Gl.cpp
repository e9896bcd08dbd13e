/*
 * Defines the OpenGL function pointers and fills them from the driver. Both steps expand the one
 * list in GlInternal.hpp, so the definitions and the loading cannot drift apart.
 */
#include "engine/render/GlInternal.hpp"

// The pointers start null, so no GL call may be made until load() has succeeded.
#define FUSETAG_GL_DEFINE(type, name) type fusetag_##name = nullptr;
FUSETAG_GL_FUNCTIONS(FUSETAG_GL_DEFINE)
#undef FUSETAG_GL_DEFINE

namespace engine::gl {

// Needs a current GL context on platforms where addresses depend on it. It stops at the first
// function it cannot find, leaving earlier pointers set and later ones as they were, so a
// non-empty result means the set is incomplete.
std::string load(void* (*getProc)(const char*)) {
// Stringizing and token pasting use the argument unexpanded. That is why #name yields "glClear",
// the name the driver knows, although the header defines glClear as a macro for fusetag_glClear.
#define FUSETAG_GL_LOAD(type, name)                                                                \
    fusetag_##name = reinterpret_cast<type>(getProc(#name));                                       \
    if (!fusetag_##name)                                                                           \
        return #name;
    // Expands to one assignment and one null check per row, in list order, so that order decides
    // which missing name is reported.
    FUSETAG_GL_FUNCTIONS(FUSETAG_GL_LOAD)
#undef FUSETAG_GL_LOAD
    return {};
}

} // namespace engine::gl
