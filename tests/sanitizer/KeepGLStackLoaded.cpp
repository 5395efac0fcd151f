// Linked into the test programs of sanitizer runs, and into the player binary that their end-to-end
// tests run, only (KX_KEEP_GL_STACK, set by scripts/asan.sh).
//
// The GL stack that SDL and EGL load at run time (the EGL vendor library and Mesa's driver with its
// LLVM) is unloaded when the last context goes, before the leak check at exit. The driver's own
// leaks would then point into unmapped code that no suppression can name, and its globals, which
// still reference its caches, would no longer be searched. This dlclose, which takes the place of
// the C library's for the whole process, leaves those modules loaded until the process exits and
// closes everything else as usual.

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// The modules of the system's GL stack, by a part of their file names (as in kx-lsan.supp).
bool isGLStackModule(const char* path)
{
    static const char* const kParts[] = {"libEGL", "libGLESv2", "libGLdispatch", "libglapi", "_dri.so", "libgallium",
                                         "libLLVM"};
    for (const char* part : kParts) {
        if (std::strstr(path, part) != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int dlclose(void* handle)
{
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    struct link_map* module = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &module) == 0 && module != nullptr && module->l_name != nullptr &&
        isGLStackModule(module->l_name)) {
        return 0;
    }
    return next != nullptr ? next(handle) : -1;
}
