# Installation and packaging: `cmake --install build --prefix P` puts the three programs in
# P/bin, the program's help file in P/share/delvekit (where an installed delvekit looks when
# none lies beside it), the man pages (compressed) in P/share/man/man1, bash completion in
# P/share/bash-completion/completions, the sample's build script and definition in
# P/share/delvekit and, when it was built (-DDELVEKIT_SAMPLE=ON), the sample database in
# P/share/delvekit/sample; the changelog and the copyright file in P/share/doc/delvekit.
# `cpack -G DEB` in the build directory makes delvekit_VERSION_ARCH.deb of the same files.
include(GNUInstallDirs)

set(DK_PROGRAMS delvekit)
foreach(program delvekit-search delvekit-build)
  if(TARGET ${program})
    list(APPEND DK_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${DK_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(DK_INSTALLED_TARGETS ${DK_PROGRAMS})
if(TARGET delvekit-help)
  install(FILES ${CMAKE_BINARY_DIR}/bin/DELVEKIT.HLP DESTINATION ${CMAKE_INSTALL_DATADIR}/delvekit)
  list(APPEND DK_INSTALLED_TARGETS delvekit-help)
endif()

# Man pages and the Debian changelog, compressed as Debian installs them (gzip -n: the
# same bytes on every build).
find_program(DK_GZIP gzip REQUIRED)
set(DK_DOC_FILES)
file(GLOB DK_MAN_PAGES ${CMAKE_SOURCE_DIR}/doc/*.1)
foreach(page ${DK_MAN_PAGES} ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_BINARY_DIR}/doc/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${DK_GZIP} -9 -n -c ${page} > ${out}
    DEPENDS ${page}
    COMMENT "Compressing ${name}")
  list(APPEND DK_DOC_FILES ${out})
endforeach()
add_custom_target(delvekit-docs ALL DEPENDS ${DK_DOC_FILES})
list(APPEND DK_INSTALLED_TARGETS delvekit-docs)
foreach(page ${DK_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  install(FILES ${CMAKE_BINARY_DIR}/doc/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# Bash completion: one script, under the name of each program (bash-completion loads a
# command's completion from the file of its name).
set(DK_COMPLETION ${CMAKE_SOURCE_DIR}/data/completion/delvekit.bash)
if(EXISTS ${DK_COMPLETION})
  foreach(program delvekit delvekit-search delvekit-build)
    install(FILES ${DK_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME ${program})
  endforeach()
endif()

# The sample's build script with the sample's definition: an installed delvekit-build
# builds the sample anywhere (share/delvekit/make-sample.sh OUT_DIR).
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/make-sample.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/delvekit)
install(FILES ${CMAKE_SOURCE_DIR}/data/sample/FOLDOC.def DESTINATION ${CMAKE_INSTALL_DATADIR}/delvekit)

option(DELVEKIT_SAMPLE "Build the sample database (build/sample) with the programs and install it" OFF)
if(DELVEKIT_SAMPLE AND TARGET delvekit-build)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/sample/FOLDOC.cfg
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-sample.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/sample
    DEPENDS delvekit-build ${CMAKE_SOURCE_DIR}/data/sample/FOLDOC.def
    COMMENT "Building the sample database"
    VERBATIM)
  add_custom_target(delvekit-sample ALL DEPENDS ${CMAKE_BINARY_DIR}/sample/FOLDOC.cfg)
  list(APPEND DK_INSTALLED_TARGETS delvekit-sample)
  # OPTIONAL: a build that stopped before the sample still installs the rest.
  install(DIRECTORY ${CMAKE_BINARY_DIR}/sample/ DESTINATION ${CMAKE_INSTALL_DATADIR}/delvekit/sample
          OPTIONAL PATTERN "corpus.def" EXCLUDE)
endif()

# The changelog and the copyright file, where Debian keeps them.
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack installs the project first. It builds nothing of its own here: without this, its
# install step would build every target (tests and harnesses too) one at a time. Instead
# it builds the installed targets on every core.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
cmake_host_system_information(RESULT DK_CORES QUERY NUMBER_OF_LOGICAL_CORES)
list(JOIN DK_INSTALLED_TARGETS " " DK_TARGET_WORDS)
set(CPACK_INSTALL_COMMANDS
    "${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${DK_TARGET_WORDS} --parallel ${DK_CORES}")

set(DELVEKIT_PACKAGE_CONTACT "DELVEKIT developers <delvekit@example.org>" CACHE STRING
    "The Debian package's maintainer (name and e-mail address)")
set(CPACK_PACKAGE_NAME delvekit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DELVEKIT_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen terminal search and retrieval of a read-only text database")
set(CPACK_PACKAGE_DESCRIPTION
    "DELVEKIT searches and reads a read-only database of text records on an 80x25\ncolour text screen: terms from an index with their counts, AND/OR/NOT, ranges,\nadjacency and year ranges, browse lists and full records. delvekit-build makes\ndatabases from tagged text, CSV and dictd dictionaries; delvekit-search runs\nsaved queries from scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
