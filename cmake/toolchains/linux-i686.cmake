# Cross-compiling for 32-bit x86 Linux with Debian's i686-linux-gnu
# compiler, against the i386 libraries of the multiarch tree (libicu-dev:i386
# and what it pulls in). The programs run under qemu-i386 (user-mode
# emulation), which needs no kernel support for 32-bit programs and finds
# the i386 loader and libraries in the multiarch tree.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QUORVEL_LINUX_TRIPLE i686-linux-gnu)
set(CMAKE_C_COMPILER ${QUORVEL_LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVEL_LINUX_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# Libraries and headers only from the cross compiler's tree and the i386
# part of the multiarch tree, never the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_LINUX_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 CACHE STRING "Runs the programs of this build")
