# Cross-compiling for 64-bit Arm Linux (Debian arm64) with Debian's
# g++-aarch64-linux-gnu.
#
# tools/arm64.sh passes -DCMAKE_SYSROOT=<folder of unpacked arm64 Debian
# packages>: the libraries the project builds against, their headers, CMake
# and pkg-config files. Without a sysroot only the cross compiler's own C and
# C++ libraries are there, which is all Box2D needs (tools/box2d.sh).
# Programs built here run under qemu-user, so CTest runs the suite and the
# GoogleTest discovery lists the tests as on the build machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(CMAKE_SYSROOT)
  # Libraries, headers and packages from the sysroot only, never the build
  # machine's x86-64 ones; programs (pkg-config, javac) from the build machine.
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  # pkg-config reads the sysroot's .pc files and prefixes what they name with it.
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
  set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L "${CMAKE_SYSROOT}")
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
endif()
