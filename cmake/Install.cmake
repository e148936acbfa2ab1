# Installation and packaging: `cmake --install build --prefix P` puts the three programs in
# P/bin, the program's help file in P/share/delvekit (where an installed delvekit looks when
# none lies beside it), the man pages in P/share/man/man1 and, when it was built
# (-DDELVEKIT_SAMPLE=ON), the sample database in P/share/delvekit/sample.
# `cpack -G DEB` in the build directory makes delvekit_VERSION_ARCH.deb of the same files.
include(GNUInstallDirs)

set(DK_PROGRAMS delvekit)
foreach(program delvekit-search delvekit-build)
  if(TARGET ${program})
    list(APPEND DK_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${DK_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET delvekit-help)
  install(FILES ${CMAKE_BINARY_DIR}/bin/DELVEKIT.HLP DESTINATION ${CMAKE_INSTALL_DATADIR}/delvekit)
endif()
file(GLOB DK_MAN_PAGES ${CMAKE_SOURCE_DIR}/doc/*.1)
install(FILES ${DK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

option(DELVEKIT_SAMPLE "Build the sample database (build/sample) with the programs and install it" OFF)
if(DELVEKIT_SAMPLE AND TARGET delvekit-build)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/sample/FOLDOC.cfg
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-sample.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/sample
    DEPENDS delvekit-build ${CMAKE_SOURCE_DIR}/data/sample/FOLDOC.def
    COMMENT "Building the sample database"
    VERBATIM)
  add_custom_target(delvekit-sample ALL DEPENDS ${CMAKE_BINARY_DIR}/sample/FOLDOC.cfg)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/sample/ DESTINATION ${CMAKE_INSTALL_DATADIR}/delvekit/sample
          PATTERN "corpus.def" EXCLUDE)
endif()

set(CPACK_PACKAGE_NAME delvekit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "DELVEKIT developers <delvekit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen terminal search and retrieval of a read-only text database")
set(CPACK_PACKAGE_DESCRIPTION
    "DELVEKIT searches and reads a read-only database of text records on an 80x25 colour text\n screen: terms from an index with their counts, AND/OR/NOT, ranges, adjacency and year\n ranges, browse lists and full records. delvekit-build makes databases from tagged text,\n CSV and dictd dictionaries; delvekit-search runs saved queries from scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
