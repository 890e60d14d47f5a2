# Cross-build for real-mode DOS on an 80386 with the host's g++: -m16 code, no hosted
# library, linked by ld into a small-model EXE (see cmake/dos-build.cmake).
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos-toolchain.cmake
#   cmake --build build-dos        # build-dos/WAVDEMO.EXE
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# Nothing can be linked before the program brings its own runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(TUNEKIT_DOS ON CACHE BOOL "Build the sound half as a real-mode DOS program" FORCE)

# -march=i386 keeps out SSE and cmov, which the emulators' 386 cannot run; the loop pattern
# option keeps gcc from turning our own memcpy into a call to memcpy.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -mtune=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics -fno-stack-protector \
-fno-tree-loop-distribute-patterns -mno-sse -mno-mmx -nostdlib -Os")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
set(CMAKE_CXX_LINK_EXECUTABLE
    "ld -m elf_i386 -nostdlib --no-check-sections <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
