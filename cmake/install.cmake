# What `cmake --install` and the Debian packages put where: the programs with their manual
# pages and documents (component "programs", package tunekit), and the module half as a
# library for other programs, with its public headers, a CMake package config
# (find_package(tunekit)) and a pkg-config file (component "development", package
# libtunekit-dev).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Directories the install creates get the usual modes, whatever the installer's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TUNEKIT_PACKAGE_DIR "${CMAKE_SOURCE_DIR}/cmake/package")
set(TUNEKIT_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tunekit")

# tunekit_gzip_file(<source> <output.gz>): compressed as Debian wants it, at the best ratio and
# without a time stamp, so that two builds give the same bytes.
function(tunekit_gzip_file source output)
  string(REGEX REPLACE "\\.gz$" "" copy "${output}")
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${copy}"
    COMMAND gzip -9nf "${copy}"
    DEPENDS "${source}" VERBATIM)
endfunction()

# --- Programs, their manual pages and documents ------------------------------------------------
set(compressed_files)
foreach(program tunepack tunetag tunetrace tuneplay wavdemo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)
    set(page "${CMAKE_BINARY_DIR}/install-files/${program}.1.gz")
    tunekit_gzip_file("${CMAKE_SOURCE_DIR}/${program}/${program}.1" "${page}")
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT programs)
    list(APPEND compressed_files "${page}")
  endif()
endforeach()

set(changelog "${CMAKE_BINARY_DIR}/install-files/changelog.Debian.gz")
tunekit_gzip_file("${TUNEKIT_PACKAGE_DIR}/changelog.Debian" "${changelog}")
list(APPEND compressed_files "${changelog}")
add_custom_target(tunekit_install_files ALL DEPENDS ${compressed_files})

install(FILES README.md "${TUNEKIT_PACKAGE_DIR}/copyright" "${changelog}"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT programs)
# The effects wavdemo plays, made by tools/make_effects when it is built. They are data the
# program reads, so they go to the data folder it looks in, never under share/doc (which a
# system may leave out).
if(TARGET wavdemo AND TARGET effects)
  install(FILES "${CMAKE_BINARY_DIR}/wavdemo/b1.wav" "${CMAKE_BINARY_DIR}/wavdemo/b2.wav"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/tunekit" COMPONENT programs)
endif()
# Every Debian package carries its own copyright and changelog.
install(FILES "${TUNEKIT_PACKAGE_DIR}/copyright" "${changelog}"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/libtunekit-dev" COMPONENT development)

# --- The module half as a library ---------------------------------------------------------------
get_target_property(format_libraries loaders INTERFACE_LINK_LIBRARIES)
set(module_libraries shared_texts modlib ${format_libraries} loaders uni module_formats)
# Installed under the toolkit's prefix (libtunekit-modlib.a, libtunekit-loader-xm.a, ...), so
# they cannot be taken for other libraries in the system's library folder.
foreach(library ${module_libraries})
  get_target_property(type ${library} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    string(REPLACE "_" "-" output_name "tunekit-${library}")
    set_target_properties(${library} PROPERTIES OUTPUT_NAME "${output_name}")
  endif()
endforeach()
install(TARGETS ${module_libraries} EXPORT tunekitTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)

# The public headers only: the record, the loader framework and its reader, the invariant
# check, each format's descriptor, the UNI writer and the entry that registers every format.
# They include each other from the tree's top ("modlib/module.h"), so that is what
# include/tunekit holds.
set(public_headers
  modlib/allocation.h modlib/byte_order.h modlib/byte_reader.h modlib/error_texts.h
  modlib/loader.h modlib/module.h modlib/module_check.h modlib/owned.h modlib/playback_hints.h
  modlib/sample_info.h modlib/track.h modlib/track_reader.h
  uni/loader_uni.h uni/uni_writer.h formats/module_formats.h)
file(GLOB format_headers RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/loaders/loader_*.h")
list(REMOVE_ITEM format_headers loaders/loader_support.h loaders/loader_mod_patterns.h)
foreach(header ${public_headers} ${format_headers})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/tunekit/${folder}"
          COMPONENT development)
endforeach()

install(EXPORT tunekitTargets NAMESPACE tunekit:: DESTINATION "${TUNEKIT_CMAKE_DIR}"
        COMPONENT development)
configure_package_config_file("${TUNEKIT_PACKAGE_DIR}/tunekitConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/install-files/tunekitConfig.cmake"
  INSTALL_DESTINATION "${TUNEKIT_CMAKE_DIR}")
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file("${CMAKE_BINARY_DIR}/install-files/tunekitConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_BINARY_DIR}/install-files/tunekitConfig.cmake"
              "${CMAKE_BINARY_DIR}/install-files/tunekitConfigVersion.cmake"
        DESTINATION "${TUNEKIT_CMAKE_DIR}" COMPONENT development)

# The pkg-config file finds the prefix from its own place, so it holds for any prefix given
# at install time. Static libraries: a user comes before what it uses.
set(pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH TUNEKIT_PC_PREFIX "/prefix/${pkgconfig_dir}" "/prefix")
string(REGEX REPLACE "/$" "" TUNEKIT_PC_PREFIX "${TUNEKIT_PC_PREFIX}")
set(TUNEKIT_PC_LIBS)
foreach(library module_formats uni ${format_libraries} modlib shared_texts)
  get_target_property(output_name ${library} OUTPUT_NAME)
  string(APPEND TUNEKIT_PC_LIBS " -l${output_name}")
endforeach()
configure_file("${TUNEKIT_PACKAGE_DIR}/tunekit.pc.in" "${CMAKE_BINARY_DIR}/install-files/tunekit.pc"
               @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/install-files/tunekit.pc" DESTINATION "${pkgconfig_dir}"
        COMPONENT development)

# --- The Debian packages (cpack -G DEB) ---------------------------------------------------------
# Two packages, as Debian splits a library from its programs: tunekit (the programs) and
# libtunekit-dev (the static libraries, headers and build files). Each one's description is
# a summary line and the text of its file.
set(TUNEKIT_PACKAGE_CONTACT "tunekit developers <tunekit@example.org>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_NAME tunekit)
set(CPACK_PACKAGE_VENDOR "tunekit developers")
set(CPACK_PACKAGE_CONTACT "${TUNEKIT_PACKAGE_CONTACT}")
# Empty, so that CPack does not put the project's one summary before each package's own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME tunekit)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION sound)
file(READ "${TUNEKIT_PACKAGE_DIR}/description" programs_text)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "tracker module converter, module tagger and PC sound demo\n${programs_text}")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtunekit-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
file(READ "${TUNEKIT_PACKAGE_DIR}/description-dev" development_text)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "tracker module library of tunekit (static libraries and headers)\n${development_text}")
include(CPack)
