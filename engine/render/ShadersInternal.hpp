// The renderer's GLSL sources, compiled into the program from engine/render/shaders/
// (one definition per file, named after it). Private to the render module.
#pragma once

namespace engine::shaders {

extern const char* const litVertex;
extern const char* const litFragment;
extern const char* const depthVertex;
extern const char* const depthFragment;
extern const char* const skyVertex;
extern const char* const skyFragment;

} // namespace engine::shaders
