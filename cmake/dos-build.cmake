# WAVDEMO.EXE for real-mode DOS from the same sound/, drivers/ and wavdemo/ sources as the
# host build, with the DOS side of the seam (platform/dos/) and its runtime. Included by the
# top-level CMakeLists.txt when configured with cmake/dos-toolchain.cmake.
enable_language(ASM)

option(TUNEKIT_DOS_FAR_CHECKS "Stop the DOS program on a far word access that leaves its segment" ON)

set(DOS_LINKER_SCRIPT "${CMAKE_SOURCE_DIR}/platform/dos/wavdemo.ld")

file(GLOB dos_platform_sources CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/platform/dos/*.cpp" "${CMAKE_SOURCE_DIR}/platform/dos/*.S")
file(GLOB dos_sound_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/sound/*.cpp")
file(GLOB dos_driver_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/drivers/*.cpp")
file(GLOB dos_wavdemo_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/wavdemo/*.cpp")

# One object library per folder, as the host build has one library per folder.
function(tunekit_dos_objects target)
  add_library(${target} OBJECT ${ARGN})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_definitions(${target} PRIVATE TUNEKIT_DOS
    $<$<BOOL:${TUNEKIT_DOS_FAR_CHECKS}>:TUNEKIT_DOS_FAR_CHECKS>)
  tunekit_warnings(${target})
endfunction()

tunekit_dos_objects(dos_platform ${dos_platform_sources})
tunekit_dos_objects(dos_shared_texts "${CMAKE_SOURCE_DIR}/modlib/error_texts.cpp")
tunekit_dos_objects(dos_sound ${dos_sound_sources})
tunekit_dos_objects(dos_drivers ${dos_driver_sources})
tunekit_dos_objects(dos_wavdemo ${dos_wavdemo_sources})
target_compile_definitions(dos_wavdemo PRIVATE TUNEKIT_VERSION="${PROJECT_VERSION}")

# The linker script places code and data, writes the MZ header and fails the link when a
# segment overflows; objcopy then gives the file DOS loads.
add_executable(wavdemo_dos
  $<TARGET_OBJECTS:dos_platform> $<TARGET_OBJECTS:dos_shared_texts> $<TARGET_OBJECTS:dos_sound>
  $<TARGET_OBJECTS:dos_drivers> $<TARGET_OBJECTS:dos_wavdemo>)
set_target_properties(wavdemo_dos PROPERTIES OUTPUT_NAME wavdemo.elf SUFFIX ""
                                             LINK_DEPENDS "${DOS_LINKER_SCRIPT}")
target_link_options(wavdemo_dos PRIVATE -T "${DOS_LINKER_SCRIPT}"
                                        "-Map=${CMAKE_BINARY_DIR}/wavdemo.map")
add_custom_command(TARGET wavdemo_dos POST_BUILD
  COMMAND objcopy -O binary $<TARGET_FILE:wavdemo_dos> "${CMAKE_BINARY_DIR}/WAVDEMO.EXE"
  COMMAND "${CMAKE_COMMAND}" -DELF=$<TARGET_FILE:wavdemo_dos>
          -P "${CMAKE_SOURCE_DIR}/cmake/dos-sizes.cmake"
  VERBATIM)
