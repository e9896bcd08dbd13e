// The OpenGL 3.3 core functions the renderer uses, loaded through SDL once a context
// exists. Include this instead of a GL header; only the render module's sources do.
#pragma once

#include <GL/glcorearb.h>

#include <string>

// The single list of GL functions, each row pairing a pointer type from glcorearb.h with the
// function's name. The caller passes a macro as X, which is applied to each row: here it declares
// the pointers, and in Gl.cpp it defines and then loads them. To add a function, add a row and the
// matching #define further down; with the row alone, the pointer exists but the plain GL name does
// not reach it. Every row is required at start-up, because load() fails on the first one missing.
// Each row but the last must end in a backslash, or the list is cut short there.
#define FUSETAG_GL_FUNCTIONS(X)                                                                    \
    X(PFNGLGETSTRINGPROC, glGetString)                                                             \
    X(PFNGLGETERRORPROC, glGetError)                                                               \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                         \
    X(PFNGLENABLEPROC, glEnable)                                                                   \
    X(PFNGLDISABLEPROC, glDisable)                                                                 \
    X(PFNGLVIEWPORTPROC, glViewport)                                                               \
    X(PFNGLSCISSORPROC, glScissor)                                                                 \
    X(PFNGLCLEARPROC, glClear)                                                                     \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                           \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                           \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                             \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                             \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                             \
    X(PFNGLCULLFACEPROC, glCullFace)                                                               \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                             \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                             \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                                     \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                         \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                           \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                           \
    X(PFNGLDRAWBUFFERPROC, glDrawBuffer)                                                           \
    X(PFNGLFINISHPROC, glFinish)                                                                   \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                           \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                     \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                           \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                           \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                     \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                 \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                           \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                 \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                 \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                         \
    X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                                         \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                           \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                       \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)                                     \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                       \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                       \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                       \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                     \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                         \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                               \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                     \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                     \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                       \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                         \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                       \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                             \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                           \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                             \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                             \
    X(PFNGLUNIFORM2FVPROC, glUniform2fv)                                                           \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                           \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                           \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                               \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                         \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                   \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                         \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                     \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                           \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                     \
    X(PFNGLTEXPARAMETERFVPROC, glTexParameterfv)                                                   \
    X(PFNGLTEXPARAMETERIVPROC, glTexParameteriv)                                                   \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                 \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                           \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                 \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                       \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)

// Our own names, so they never clash with a GL library's exported symbols.
#define FUSETAG_GL_DECLARE(type, name) extern type fusetag_##name;
// Gives each row an extern pointer at global scope, for instance extern PFNGLCLEARPROC
// fusetag_glClear, so all sources that include this header share the one set defined in Gl.cpp.
// The #defines below then turn a call such as glClear(mask) into fusetag_glClear(mask), a call
// through that pointer. Since they are plain text substitutions, they affect any later use of
// these names in the including source, even as a member or variable name. The pointer type in the
// row must match the function's real signature, because load() casts the address to it unchecked.
FUSETAG_GL_FUNCTIONS(FUSETAG_GL_DECLARE)
#undef FUSETAG_GL_DECLARE

#define glGetString fusetag_glGetString
#define glGetError fusetag_glGetError
#define glGetIntegerv fusetag_glGetIntegerv
#define glEnable fusetag_glEnable
#define glDisable fusetag_glDisable
#define glViewport fusetag_glViewport
#define glScissor fusetag_glScissor
#define glClear fusetag_glClear
#define glClearColor fusetag_glClearColor
#define glClearDepth fusetag_glClearDepth
#define glDepthFunc fusetag_glDepthFunc
#define glDepthMask fusetag_glDepthMask
#define glColorMask fusetag_glColorMask
#define glCullFace fusetag_glCullFace
#define glFrontFace fusetag_glFrontFace
#define glBlendFunc fusetag_glBlendFunc
#define glPolygonOffset fusetag_glPolygonOffset
#define glPixelStorei fusetag_glPixelStorei
#define glReadPixels fusetag_glReadPixels
#define glReadBuffer fusetag_glReadBuffer
#define glDrawBuffer fusetag_glDrawBuffer
#define glFinish fusetag_glFinish
#define glGenBuffers fusetag_glGenBuffers
#define glDeleteBuffers fusetag_glDeleteBuffers
#define glBindBuffer fusetag_glBindBuffer
#define glBufferData fusetag_glBufferData
#define glBufferSubData fusetag_glBufferSubData
#define glGenVertexArrays fusetag_glGenVertexArrays
#define glDeleteVertexArrays fusetag_glDeleteVertexArrays
#define glBindVertexArray fusetag_glBindVertexArray
#define glEnableVertexAttribArray fusetag_glEnableVertexAttribArray
#define glVertexAttribPointer fusetag_glVertexAttribPointer
#define glVertexAttribDivisor fusetag_glVertexAttribDivisor
#define glDrawArrays fusetag_glDrawArrays
#define glDrawElements fusetag_glDrawElements
#define glDrawElementsInstanced fusetag_glDrawElementsInstanced
#define glCreateShader fusetag_glCreateShader
#define glDeleteShader fusetag_glDeleteShader
#define glShaderSource fusetag_glShaderSource
#define glCompileShader fusetag_glCompileShader
#define glGetShaderiv fusetag_glGetShaderiv
#define glGetShaderInfoLog fusetag_glGetShaderInfoLog
#define glCreateProgram fusetag_glCreateProgram
#define glDeleteProgram fusetag_glDeleteProgram
#define glAttachShader fusetag_glAttachShader
#define glLinkProgram fusetag_glLinkProgram
#define glGetProgramiv fusetag_glGetProgramiv
#define glGetProgramInfoLog fusetag_glGetProgramInfoLog
#define glUseProgram fusetag_glUseProgram
#define glGetUniformLocation fusetag_glGetUniformLocation
#define glUniform1i fusetag_glUniform1i
#define glUniform1f fusetag_glUniform1f
#define glUniform2fv fusetag_glUniform2fv
#define glUniform3fv fusetag_glUniform3fv
#define glUniform4fv fusetag_glUniform4fv
#define glUniformMatrix4fv fusetag_glUniformMatrix4fv
#define glGenTextures fusetag_glGenTextures
#define glDeleteTextures fusetag_glDeleteTextures
#define glBindTexture fusetag_glBindTexture
#define glActiveTexture fusetag_glActiveTexture
#define glTexImage2D fusetag_glTexImage2D
#define glTexParameteri fusetag_glTexParameteri
#define glTexParameterfv fusetag_glTexParameterfv
#define glTexParameteriv fusetag_glTexParameteriv
#define glGenFramebuffers fusetag_glGenFramebuffers
#define glDeleteFramebuffers fusetag_glDeleteFramebuffers
#define glBindFramebuffer fusetag_glBindFramebuffer
#define glFramebufferTexture2D fusetag_glFramebufferTexture2D
#define glCheckFramebufferStatus fusetag_glCheckFramebufferStatus

namespace engine::gl {

// Loads every function through `getProc` (SDL_GL_GetProcAddress). Returns an empty
// string, or the name of the first function the driver lacks.
std::string load(void* (*getProc)(const char*));

} // namespace engine::gl
