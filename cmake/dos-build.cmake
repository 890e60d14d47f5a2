# WAVDEMO.EXE for real-mode DOS from the same sound/, drivers/ and wavdemo/ sources as the
# host build, with the DOS side of the seam (platform/dos/) and its runtime. Included by the
# top-level CMakeLists.txt when configured with cmake/dos-toolchain.cmake.
enable_language(ASM)

option(TUNEKIT_DOS_FAR_CHECKS "Stop the DOS program on a far word access that leaves its segment" ON)

set(DOS_LINKER_SCRIPT "${CMAKE_SOURCE_DIR}/platform/dos/program.ld")

file(GLOB dos_platform_sources CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/platform/dos/*.cpp" "${CMAKE_SOURCE_DIR}/platform/dos/*.S")
file(GLOB dos_sound_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/sound/*.cpp")
file(GLOB dos_driver_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/drivers/*.cpp")
file(GLOB dos_wavdemo_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/wavdemo/*.cpp")
file(GLOB dos_player_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/player/*.cpp")
list(FILTER dos_player_sources EXCLUDE REGEX "/trace\\.cpp$")  # the tick trace is the host's
file(GLOB dos_tuneplay_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tuneplay/dos/*.cpp")
# The code the host shares goes first: the card's flag then fills the padding before
# far_tracks's aligned tables rather than a paragraph of its own at the end.
list(PREPEND dos_tuneplay_sources "${CMAKE_SOURCE_DIR}/tuneplay/card_setup.cpp"
     "${CMAKE_SOURCE_DIR}/tuneplay/song_length.cpp")
# The song's play, its keys and its status line are the host's too; they hold no data of
# their own.
list(APPEND dos_tuneplay_sources "${CMAKE_SOURCE_DIR}/tuneplay/song_play.cpp"
     "${CMAKE_SOURCE_DIR}/tuneplay/play_controls.cpp" "${CMAKE_SOURCE_DIR}/tuneplay/status_line.cpp")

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
tunekit_dos_objects(dos_player ${dos_player_sources} "${CMAKE_SOURCE_DIR}/modlib/track_reader.cpp")
tunekit_dos_objects(dos_tuneplay ${dos_tuneplay_sources})
target_compile_definitions(dos_tuneplay PRIVATE TUNEKIT_VERSION="${PROJECT_VERSION}")

# tunekit_dos_program(<target> <FILE.EXE> [HEAP <bytes> | HEAP_AT_LEAST <bytes>]
#                     [STACK <bytes>] [INTERRUPT_STACK <bytes>] <object libraries...>): the
# linker script places code and data, writes the MZ header and fails the link when a segment
# overflows; objcopy then gives the file DOS loads, and the sizes are printed. The near heap
# is 2 KiB unless HEAP gives another size; with HEAP_AT_LEAST it takes all the room the data
# and the stacks leave, and the link fails when that is below the given size. The main and
# the interrupt stack are 4 KiB each unless given.
function(tunekit_dos_program target exe)
  cmake_parse_arguments(PARSE_ARGV 2 dos "" "HEAP;HEAP_AT_LEAST;STACK;INTERRUPT_STACK" "")
  set(objects)
  foreach(library ${dos_UNPARSED_ARGUMENTS})
    list(APPEND objects $<TARGET_OBJECTS:${library}>)
  endforeach()
  add_executable(${target} ${objects})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${target}.elf SUFFIX ""
                                             LINK_DEPENDS "${DOS_LINKER_SCRIPT}")
  # Before the script, which reads them.
  foreach(setting HEAP:__heap_size HEAP_AT_LEAST:__heap_rest STACK:__stack_size
                  INTERRUPT_STACK:__interrupt_stack_size)
    string(REPLACE ":" ";" setting "${setting}")
    list(GET setting 0 option)
    list(GET setting 1 symbol)
    if(dos_${option})
      target_link_options(${target} PRIVATE "--defsym=${symbol}=${dos_${option}}")
    endif()
  endforeach()
  target_link_options(${target} PRIVATE -T "${DOS_LINKER_SCRIPT}"
                                        "-Map=${CMAKE_BINARY_DIR}/${target}.map")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND objcopy -O binary $<TARGET_FILE:${target}> "${CMAKE_BINARY_DIR}/${exe}"
    COMMAND "${CMAKE_COMMAND}" -DELF=$<TARGET_FILE:${target}> -DNAME=${exe}
            -P "${CMAKE_SOURCE_DIR}/cmake/dos-sizes.cmake"
    VERBATIM)
endfunction()

tunekit_dos_program(wavdemo_dos WAVDEMO.EXE
  dos_platform dos_shared_texts dos_sound dos_drivers dos_wavdemo)

# The player: its near heap holds the song view's tables (instruments, samples, pattern
# tables), so it takes all the room there is; a song's length is found with the replay
# routine's own state. Measured in DOSBox on both cards, the main stack reached 1554 bytes
# and the interrupt stack 462 (Fast Tracker 2 envelopes on the Ultrasound): the stacks keep
# about twice and four times that.
tunekit_dos_program(tuneplay_dos TUNEPLAY.EXE HEAP_AT_LEAST 20480 STACK 3072 INTERRUPT_STACK 2048
  dos_platform dos_shared_texts dos_sound dos_drivers dos_player dos_tuneplay)

# What a sound program must give back, printed before and after it (tests/dos).
tunekit_dos_objects(dos_machine_state "${CMAKE_SOURCE_DIR}/tests/dos/machine_state.cpp")
tunekit_dos_program(machine_state_dos STATE.EXE dos_platform dos_machine_state)

# The seam's own check on a DOS machine (tests/dos/seam_check.sh runs it).
tunekit_dos_objects(dos_seam_check "${CMAKE_SOURCE_DIR}/tests/dos/seam_check.cpp")
tunekit_dos_program(seam_check_dos SEAMCHK.EXE dos_platform dos_seam_check)
