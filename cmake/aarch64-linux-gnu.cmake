# Cross-builds for Linux arm64 with Debian's cross compilers (crossbuild-essential-arm64);
# the libraries come from the arm64 packages installed beside the machine's own
# (multiarch: /usr/lib/aarch64-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The system's headers and libraries, but only the arm64 copies of them; the
# programs run during the build are the machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config, which the CMake modules of libcurl and OpenSSL ask first, reads
# the arm64 packages' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Built programs run under user-mode emulation with the arm64 runtime
# libraries of the machine's multiarch packages (libc6:arm64, libstdc++6:arm64),
# as on an arm64 Debian system. Not with the cross compilers' copies
# (qemu's -L /usr/aarch64-linux-gnu): a program run that way hangs in fork.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(OXLEN_QEMU_AARCH64 qemu-aarch64-static)
  if(OXLEN_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${OXLEN_QEMU_AARCH64})
  endif()
endif()
