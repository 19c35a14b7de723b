# What the two cross toolchains share: Debian's cross compiler for ZUVO_CROSS_TOOLS, and the target's
# libraries in ZUVO_SYSROOT, laid out there by tools/setup-cross.sh.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZUVO_CROSS_TOOLS}-gcc)
set(CMAKE_CXX_COMPILER ${ZUVO_CROSS_TOOLS}-g++)

if(NOT ZUVO_SYSROOT)
  message(FATAL_ERROR "ZUVO_SYSROOT: the folder that tools/setup-cross.sh filled")
endif()
# The compiler's checks configure projects of their own, which see only the variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZUVO_SYSROOT)

set(CMAKE_SYSROOT ${ZUVO_SYSROOT})
# CMake reads the library architecture from the compiler's link folders, whose list it splits at a blank in the
# sysroot's path: without it no library under usr/lib/<multiarch> would be found.
set(CMAKE_LIBRARY_ARCHITECTURE ${ZUVO_CROSS_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH ${ZUVO_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No sysroot for pkg-config: it splits one whose path holds a blank; the build roots the include folders itself.
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
set(ENV{PKG_CONFIG_LIBDIR} ${ZUVO_SYSROOT}/usr/lib/${ZUVO_CROSS_MULTIARCH}/pkgconfig:${ZUVO_SYSROOT}/usr/share/pkgconfig)
