# A 32-bit build: i386, whose programs run natively on an x86-64 kernel, or under qemu-user where that kernel
# runs no 32-bit program and tools/setup-cross.sh i386 gave them to qemu through binfmt_misc.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZUVO_CROSS_TOOLS i686-linux-gnu)
set(ZUVO_CROSS_MULTIARCH i386-linux-gnu)
set(ZUVO_CROSS_LOADER ld-linux.so.2)
set(ZUVO_CROSS_QEMU OFF)
if(EXISTS /proc/sys/fs/binfmt_misc/qemu-i386)
  file(READ /proc/sys/fs/binfmt_misc/qemu-i386 zuvo_i386_binfmt)
  if(zuvo_i386_binfmt MATCHES "^enabled")
    set(ZUVO_CROSS_QEMU ON)
  endif()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
