#pragma once
#include <SDL.h>
#include <memory>

// Owns one handle of a C library (a surface, a sample, a track, a font) and frees it with the
// library's own function when the owner goes, is reset or is assigned another handle. Move-only,
// so a handle is freed exactly once. It reads as the raw pointer wherever SDL wants one; taking
// a new handle is always spelled out with reset().
template <typename T, void (*Free)(T*)> class SdlHandle
{
  public:
    SdlHandle() = default;
    explicit SdlHandle(T* handle) noexcept : owned(handle) {}

    T* get() const noexcept { return owned.get(); }
    operator T*() const noexcept { return owned.get(); }
    T* operator->() const noexcept { return owned.get(); }
    // Frees the handle held, if any, and takes `handle` in its place.
    void reset(T* handle = nullptr) noexcept { owned.reset(handle); }

  private:
    struct Deleter {
        void operator()(T* handle) const noexcept { Free(handle); }
    };
    std::unique_ptr<T, Deleter> owned;
};

using SurfaceHandle = SdlHandle<SDL_Surface, SDL_FreeSurface>;
