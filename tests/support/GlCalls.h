// Counts GL calls by kind, by swapping libepoxy's function pointers for counting ones that call on
// to the driver's own: what a frame asks of the GL (each question a round trip in a browser), its
// read-backs, and how much vertex state it sets. One counter at a time, on the current context.
#pragma once

#include <SDL2/SDL.h>

#include "platform/render/gl/Gl.h"

namespace rw::gl_test {

struct GlCallCounts {
    int queries = 0;  // glGet*, glIsEnabled, glGetError, glCheckFramebufferStatus
    int readBacks = 0;
    int attributePointers = 0;
    int invalidations = 0;
    int draws = 0;
    int uniforms = 0;      // glUniform* of every kind the renderers use
    int programs = 0;      // glUseProgram
    int vertexArrays = 0;  // glBindVertexArray
};

namespace calls_detail {

inline GlCallCounts counts;

// For each wrapped entry point: the driver's function, and a counting one in its place.
#define RW_GL_COUNTED(name, kind, ret, params, args)     \
    inline decltype(epoxy_##name) real_##name = nullptr; \
    inline ret EPOXY_CALLSPEC counted_##name params {    \
        ++counts.kind;                                   \
        return real_##name args;                         \
    }
#define RW_GL_COUNTED_ENTRIES(X)                                                                   \
    X(glGetIntegerv, queries, void, (GLenum n, GLint * v), (n, v))                                 \
    X(glGetFloatv, queries, void, (GLenum n, GLfloat * v), (n, v))                                 \
    X(glGetBooleanv, queries, void, (GLenum n, GLboolean * v), (n, v))                             \
    X(glIsEnabled, queries, GLboolean, (GLenum c), (c))                                            \
    X(glGetError, queries, GLenum, (), ())                                                         \
    X(glCheckFramebufferStatus, queries, GLenum, (GLenum t), (t))                                  \
    X(glReadPixels, readBacks, void,                                                               \
      (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p),                       \
      (x, y, w, h, f, t, p))                                                                       \
    X(glVertexAttribPointer, attributePointers, void,                                              \
      (GLuint i, GLint s, GLenum t, GLboolean n, GLsizei st, const void* p), (i, s, t, n, st, p))  \
    X(glInvalidateFramebuffer, invalidations, void, (GLenum t, GLsizei n, const GLenum* a),        \
      (t, n, a))                                                                                   \
    X(glDrawArrays, draws, void, (GLenum m, GLint f, GLsizei c), (m, f, c))                        \
    X(glDrawArraysInstanced, draws, void, (GLenum m, GLint f, GLsizei c, GLsizei i), (m, f, c, i)) \
    X(glDrawElementsInstanced, draws, void,                                                        \
      (GLenum m, GLsizei c, GLenum t, const void* o, GLsizei i), (m, c, t, o, i))                  \
    X(glUniform1f, uniforms, void, (GLint l, GLfloat a), (l, a))                                   \
    X(glUniform2f, uniforms, void, (GLint l, GLfloat a, GLfloat b), (l, a, b))                     \
    X(glUniform3f, uniforms, void, (GLint l, GLfloat a, GLfloat b, GLfloat c), (l, a, b, c))       \
    X(glUniform4f, uniforms, void, (GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d),          \
      (l, a, b, c, d))                                                                             \
    X(glUniform1i, uniforms, void, (GLint l, GLint a), (l, a))                                     \
    X(glUniformMatrix4fv, uniforms, void, (GLint l, GLsizei n, GLboolean t, const GLfloat* v),     \
      (l, n, t, v))                                                                                \
    X(glUseProgram, programs, void, (GLuint p), (p))                                               \
    X(glBindVertexArray, vertexArrays, void, (GLuint a), (a))

RW_GL_COUNTED_ENTRIES(RW_GL_COUNTED)

}  // namespace calls_detail

// Counts from construction (or Reset) until it goes; the GL's context must be current throughout.
class GlCallCounter {
public:
    GlCallCounter() {
        using namespace calls_detail;
        // The driver's functions straight from SDL: epoxy's own pointers may still be stubs that
        // would put the real function back over ours on their first call.
#define RW_GL_SWAP_IN(name, kind, ret, params, args)                                      \
    real_##name = reinterpret_cast<decltype(epoxy_##name)>(SDL_GL_GetProcAddress(#name)); \
    if (real_##name) epoxy_##name = counted_##name;
        RW_GL_COUNTED_ENTRIES(RW_GL_SWAP_IN)
#undef RW_GL_SWAP_IN
        Reset();
    }
    ~GlCallCounter() {
        using namespace calls_detail;
#define RW_GL_SWAP_OUT(name, kind, ret, params, args) \
    if (real_##name) epoxy_##name = real_##name;
        RW_GL_COUNTED_ENTRIES(RW_GL_SWAP_OUT)
#undef RW_GL_SWAP_OUT
    }
    GlCallCounter(const GlCallCounter&) = delete;
    GlCallCounter& operator=(const GlCallCounter&) = delete;

    void Reset() {
        calls_detail::counts = {};
    }
    GlCallCounts counts() const {
        return calls_detail::counts;
    }
};

#undef RW_GL_COUNTED
#undef RW_GL_COUNTED_ENTRIES

}  // namespace rw::gl_test
