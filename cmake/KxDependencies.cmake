# Every outside library the project uses, found once, as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(KX_ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(KX_TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(KX_BOX2D REQUIRED IMPORTED_TARGET box2d)
pkg_check_modules(KX_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(KX_GLES REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(KX_EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(KX_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KX_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(KX_PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(KX_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(KX_SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# msgpack-cxx is header-only; the project uses it without Boost.
add_library(kx_msgpack INTERFACE)
target_compile_definitions(kx_msgpack INTERFACE MSGPACK_NO_BOOST)

# uthash is header-only and lives in the default include path.
find_path(KX_UTHASH_INCLUDE uthash.h REQUIRED)

if(KX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
pkg_check_modules(KX_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
