/* Starts the firmware's EGL as SDL2 does (libEGL.so.1, loaded at run time), on Mesa's
 * surfaceless platform, which needs no display or GPU device: eglInitialize loads Mesa's driver,
 * in software, through the same loader and libraries as on a handheld's GPU. Prints the EGL
 * version and vendor; ends with status 1, saying why, where the driver cannot be loaded.
 * Built for arm64 by tests/port/check-device.sh, with no EGL headers: the few names are here. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

typedef void* EGLDisplay;
typedef unsigned int EGLBoolean;
typedef int32_t EGLint;
typedef unsigned int EGLenum;
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#define EGL_VENDOR 0x3053
#define EGL_VERSION 0x3054

int main(void)
{
    void* egl = dlopen("libEGL.so.1", RTLD_NOW);
    if (!egl) {
        fprintf(stderr, "egl-probe: %s\n", dlerror());
        return 1;
    }
    EGLDisplay (*get_platform_display)(EGLenum, void*, const intptr_t*) =
        (EGLDisplay(*)(EGLenum, void*, const intptr_t*))dlsym(egl, "eglGetPlatformDisplay");
    EGLBoolean (*initialize)(EGLDisplay, EGLint*, EGLint*) =
        (EGLBoolean(*)(EGLDisplay, EGLint*, EGLint*))dlsym(egl, "eglInitialize");
    EGLint (*get_error)(void) = (EGLint(*)(void))dlsym(egl, "eglGetError");
    const char* (*query_string)(EGLDisplay, EGLint) =
        (const char* (*)(EGLDisplay, EGLint))dlsym(egl, "eglQueryString");
    if (!get_platform_display || !initialize || !get_error || !query_string) {
        fprintf(stderr, "egl-probe: libEGL.so.1 lacks an EGL 1.5 function\n");
        return 1;
    }
    EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, NULL, NULL);
    EGLint major = 0, minor = 0;
    if (!display) {
        fprintf(stderr, "egl-probe: no surfaceless display (EGL error 0x%x)\n", (unsigned)get_error());
        return 1;
    }
    if (!initialize(display, &major, &minor)) {
        fprintf(stderr, "egl-probe: eglInitialize failed (EGL error 0x%x)\n", (unsigned)get_error());
        return 1;
    }
    printf("EGL %d.%d, %s, %s\n", (int)major, (int)minor, query_string(display, EGL_VENDOR),
           query_string(display, EGL_VERSION));
    return 0;
}
