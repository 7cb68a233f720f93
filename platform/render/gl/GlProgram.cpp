/*
 * Turns a pair of shader sources into a linked GL program. BuildProgram puts the flavour's header
 * in front of each, compiles both through Compile and links them; at the first failure it writes
 * the GL's log to `error`, deletes what it made and returns 0.
 */
#include "platform/render/gl/GlProgram.h"

namespace rw {

namespace {

GLuint Compile(GLenum type, const std::string& source, const char* what, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        error = std::string(what) + " shader does not compile: " + info;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

const char* ShaderHeader(GlFlavor flavor) {
    return flavor == GlFlavor::Desktop
               ? "#version 330 core\n"
               : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

GLuint BuildProgram(GlFlavor flavor, const char* vertex, const char* fragment, const char* what,
                    std::string& error) {
    // The version line must come first in a GLSL source, so the header goes before the caller's
    // text.
    const std::string head = ShaderHeader(flavor);
    GLuint vs = Compile(GL_VERTEX_SHADER, head + vertex, what, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, head + fragment, what, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // While attached, the shaders are just marked for deletion; they go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        error = std::string(what) + " shaders do not link: " + info;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace rw
