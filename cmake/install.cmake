# What `cmake --install` and the Debian package put where: the programs with their manual
# pages and documents, and the module half as a library for other programs, with a CMake
# package config (find_package(tunekit)) and a pkg-config file.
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
foreach(program tunepack tunetag wavdemo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    set(page "${CMAKE_BINARY_DIR}/install-files/${program}.1.gz")
    tunekit_gzip_file("${CMAKE_SOURCE_DIR}/${program}/${program}.1" "${page}")
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    list(APPEND compressed_files "${page}")
  endif()
endforeach()

set(changelog "${CMAKE_BINARY_DIR}/install-files/changelog.Debian.gz")
tunekit_gzip_file("${TUNEKIT_PACKAGE_DIR}/changelog.Debian" "${changelog}")
list(APPEND compressed_files "${changelog}")
add_custom_target(tunekit_install_files ALL DEPENDS ${compressed_files})

install(FILES README.md "${TUNEKIT_PACKAGE_DIR}/copyright" "${changelog}"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The effects wavdemo plays, made by tools/make_effects when it is built.
if(TARGET wavdemo AND TARGET effects)
  install(FILES "${CMAKE_BINARY_DIR}/wavdemo/b1.wav" "${CMAKE_BINARY_DIR}/wavdemo/b2.wav"
          DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()

# --- The module half as a library ---------------------------------------------------------------
get_target_property(format_libraries loaders INTERFACE_LINK_LIBRARIES)
set(module_libraries shared_texts modlib ${format_libraries} loaders uni module_formats)
install(TARGETS ${module_libraries} EXPORT tunekitTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")

# The headers include each other from the tree's top ("modlib/module.h"), so that is what
# include/tunekit holds.
foreach(folder modlib loaders uni formats)
  file(GLOB headers "${CMAKE_SOURCE_DIR}/${folder}/*.h")
  install(FILES ${headers} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/tunekit/${folder}")
endforeach()

install(EXPORT tunekitTargets NAMESPACE tunekit:: DESTINATION "${TUNEKIT_CMAKE_DIR}")
configure_package_config_file("${TUNEKIT_PACKAGE_DIR}/tunekitConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/install-files/tunekitConfig.cmake"
  INSTALL_DESTINATION "${TUNEKIT_CMAKE_DIR}")
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file("${CMAKE_BINARY_DIR}/install-files/tunekitConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_BINARY_DIR}/install-files/tunekitConfig.cmake"
              "${CMAKE_BINARY_DIR}/install-files/tunekitConfigVersion.cmake"
        DESTINATION "${TUNEKIT_CMAKE_DIR}")

# The pkg-config file finds the prefix from its own place, so it holds for any prefix given
# at install time. Static libraries: a user comes before what it uses.
set(pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH TUNEKIT_PC_PREFIX "/prefix/${pkgconfig_dir}" "/prefix")
string(REGEX REPLACE "/$" "" TUNEKIT_PC_PREFIX "${TUNEKIT_PC_PREFIX}")
set(TUNEKIT_PC_LIBS)
foreach(library module_formats uni ${format_libraries} modlib shared_texts)
  string(APPEND TUNEKIT_PC_LIBS " -l${library}")
endforeach()
configure_file("${TUNEKIT_PACKAGE_DIR}/tunekit.pc.in" "${CMAKE_BINARY_DIR}/install-files/tunekit.pc"
               @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/install-files/tunekit.pc" DESTINATION "${pkgconfig_dir}")

# --- The Debian package (cpack -G DEB) ----------------------------------------------------------
set(TUNEKIT_PACKAGE_CONTACT "tunekit developers <tunekit@example.org>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_NAME tunekit)
set(CPACK_PACKAGE_VENDOR "tunekit developers")
set(CPACK_PACKAGE_CONTACT "${TUNEKIT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tracker module converter, module tagger and PC sound demo")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_FILE "${TUNEKIT_PACKAGE_DIR}/description")
include(CPack)
