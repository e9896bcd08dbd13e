# Writes OUTPUT, a C++ source defining `const char* const engine::shaders::NAME` for each
# GLSL file in SOURCES (NAME is the file's stem), so the program needs no shader files
# at run time. Run with cmake -P.
set(body "// Generated from engine/render/shaders by EmbedShaders.cmake; edit the .glsl files.\n")
string(APPEND body "#include \"engine/render/ShadersInternal.hpp\"\n\nnamespace engine::shaders {\n")
foreach(src ${SOURCES})
  get_filename_component(name ${src} NAME_WE)
  file(READ ${src} text)
  string(FIND "${text}" ")glsl\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${src} contains the raw string's closing )glsl\"")
  endif()
  string(APPEND body "\nconst char* const ${name} = R\"glsl(${text})glsl\";\n")
endforeach()
string(APPEND body "\n} // namespace engine::shaders\n")
# Only a changed text touches the file, so an unchanged shader rebuilds nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT "${old}" STREQUAL "${body}")
  file(WRITE ${OUTPUT} "${body}")
endif()
