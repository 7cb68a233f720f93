// Preloaded into a game under test (LD_PRELOAD): at every buffer swap it notes the time and the
// process's CPU time (all its threads, the GL driver's included), and until the window first
// shows something that is not black it reads the frame back to look. The same watch for every
// game, whatever toolkit it swaps through (SDL2's SDL_GL_SwapWindow or GLX's glXSwapBuffers).
//
// SWAPWATCH_OUT: the file to write ("light T" once, then "swap N T CPU" per frame; nanoseconds).
// SWAPWATCH_T0:  the launch time (CLOCK_REALTIME nanoseconds); times are written from it.
#define _GNU_SOURCE
#include <GL/gl.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;
typedef struct _XDisplay Display;
typedef unsigned long GLXDrawable;

static FILE* out;
static long long t0;
static long long frames;
static int lit;
static __thread int insideSdl;

static long long Now(clockid_t clock) {
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void Open(void) {
    if (out) return;
    const char* path = getenv("SWAPWATCH_OUT");
    const char* start = getenv("SWAPWATCH_T0");
    t0 = start ? atoll(start) : Now(CLOCK_REALTIME);
    out = fopen(path ? path : "/dev/null", "w");
    if (out) setvbuf(out, NULL, _IOLBF, 0);
}

// Whether the back buffer holds light: one pixel in two hundred brighter than a dark sky.
static int Lit(void) {
    typedef void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    typedef void (*GetIntegerv)(GLenum, GLint*);
    typedef void (*BindFramebuffer)(GLenum, GLuint);
    typedef void (*ReadBuffer)(GLenum);
    static ReadPixels readPixels;
    static GetIntegerv getIntegerv;
    static BindFramebuffer bindFramebuffer;
    static ReadBuffer readBuffer;
    if (!readPixels) {
        readPixels = (ReadPixels)dlsym(RTLD_DEFAULT, "glReadPixels");
        getIntegerv = (GetIntegerv)dlsym(RTLD_DEFAULT, "glGetIntegerv");
        readBuffer = (ReadBuffer)dlsym(RTLD_DEFAULT, "glReadBuffer");
        typedef void* (*GetProc)(const unsigned char*);
        GetProc getProc = (GetProc)dlsym(RTLD_DEFAULT, "glXGetProcAddressARB");
        if (getProc)
            bindFramebuffer = (BindFramebuffer)getProc((const unsigned char*)"glBindFramebuffer");
        if (!readPixels || !getIntegerv) return 1;  // cannot look: count the first frame
    }
    GLint viewport[4] = {0, 0, 0, 0}, readWas = 0, bufferWas = 0;
    getIntegerv(GL_VIEWPORT, viewport);
    getIntegerv(0x8CAA /* GL_READ_FRAMEBUFFER_BINDING */, &readWas);
    getIntegerv(GL_READ_BUFFER, &bufferWas);
    if (bindFramebuffer) bindFramebuffer(0x8CA8 /* GL_READ_FRAMEBUFFER */, 0);
    if (readBuffer) readBuffer(GL_BACK);
    const int w = 64, h = 64;  // a grid over the window, read one pixel at a time is too slow
    static unsigned char px[4 * 4096];
    int lit = 0, x0 = viewport[0], y0 = viewport[1], vw = viewport[2], vh = viewport[3];
    if (vw <= 0 || vh <= 0) vw = vh = 64;
    for (int row = 0; row < h; ++row) {
        readPixels(x0, y0 + row * vh / h, vw < 4096 ? vw : 4096, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        for (int col = 0; col < w; ++col) {
            const unsigned char* p = px + 4 * (col * (vw < 4096 ? vw : 4096) / w);
            if (p[0] > 40 || p[1] > 40 || p[2] > 40) ++lit;
        }
    }
    if (bindFramebuffer) bindFramebuffer(0x8CA8, (GLuint)readWas);
    if (readBuffer) readBuffer((GLenum)bufferWas);
    return lit * 200 >= w * h;
}

static void BeforeSwap(void) {
    Open();
    if (!lit && Lit()) {
        lit = 1;
        if (out) fprintf(out, "light %lld\n", Now(CLOCK_REALTIME) - t0);
    }
}

static void AfterSwap(void) {
    ++frames;
    if (out)
        fprintf(out, "swap %lld %lld %lld\n", frames, Now(CLOCK_REALTIME) - t0,
                Now(CLOCK_PROCESS_CPUTIME_ID));
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*real)(SDL_Window*);
    if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    BeforeSwap();
    insideSdl = 1;
    real(window);
    insideSdl = 0;
    AfterSwap();
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static void (*real)(Display*, GLXDrawable);
    if (!real) real = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (insideSdl) {
        real(display, drawable);
        return;
    }
    BeforeSwap();
    real(display, drawable);
    AfterSwap();
}
