# SPDX-License-Identifier: MIT
# What other programs find after an install: the CMake package (DigboxConfig.cmake with its version
# file and the exported targets), one pkg-config file per library; and the Debian packages that
# CPack makes of it all (scripts/package).

include(CMakePackageConfigHelpers)

set(DIGBOX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Digbox)
install(EXPORT ${DIGBOX_EXPORT_SET} NAMESPACE Digbox:: DESTINATION ${DIGBOX_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/DigboxConfig.cmake.in ${PROJECT_BINARY_DIR}/DigboxConfig.cmake
                              INSTALL_DESTINATION ${DIGBOX_CMAKE_DIR})
# 0.x: a program built for 0.2 takes any 0.2.x, and nothing else.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DigboxConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DigboxConfig.cmake ${PROJECT_BINARY_DIR}/DigboxConfigVersion.cmake
        DESTINATION ${DIGBOX_CMAKE_DIR} COMPONENT development)

# The pkg-config files find their prefix from where they lie, so that an unpacked or moved install
# still works.
file(RELATIVE_PATH DIGBOX_PC_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
foreach(library Runtime IniFile Widgets)
    set(DIGBOX_PC_NAME ${library})
    if(library STREQUAL "Runtime")
        set(DIGBOX_PC_REQUIRES "")
        set(DIGBOX_PC_DESCRIPTION "Number and text conversions and errors of the Digbox field")
    elseif(library STREQUAL "IniFile")
        set(DIGBOX_PC_REQUIRES "DigboxRuntime = ${PROJECT_VERSION}")
        set(DIGBOX_PC_DESCRIPTION "INI files read as the Windows profile functions read them, written safely")
    else()
        set(DIGBOX_PC_REQUIRES "DigboxRuntime = ${PROJECT_VERSION}, Qt6Widgets >= 6.4")
        set(DIGBOX_PC_DESCRIPTION "TDigbox, a numeric input field for Qt 6 Widgets")
    endif()
    configure_file(cmake/digbox.pc.in ${PROJECT_BINARY_DIR}/Digbox${library}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/Digbox${library}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
            COMPONENT development)
endforeach()

# Debian packages: the shared libraries, the development files with the Designer plugin, and the
# test bench.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME digbox)
set(CPACK_PACKAGE_VENDOR "Digbox developers")
set(CPACK_PACKAGE_CONTACT "Digbox developers <digbox@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development testbench)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(DIGBOX_DEB_LIBRARY libdigbox${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(DIGBOX_DEB_EXACT "(= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${DIGBOX_DEB_LIBRARY})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "TDigbox, a numeric input field for Qt 6 Widgets: shared libraries")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libdigbox-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${DIGBOX_DEB_LIBRARY} ${DIGBOX_DEB_EXACT}, qt6-base-dev (>= 6.4)")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "TDigbox, a numeric input field for Qt 6 Widgets: headers, CMake and pkg-config files, Qt Designer plugin")
set(CPACK_DEBIAN_TESTBENCH_PACKAGE_NAME digbox-testbench)
set(CPACK_DEBIAN_TESTBENCH_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TESTBENCH_PACKAGE_DEPENDS
    "${DIGBOX_DEB_LIBRARY} ${DIGBOX_DEB_EXACT}, fonts-liberation, xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_TESTBENCH_DESCRIPTION "Test bench of the TDigbox numeric input field")
# Our own libraries are in the runtime package, not anywhere dpkg-shlibdeps looks.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/runtime ${PROJECT_BINARY_DIR}/inifile
                                                ${PROJECT_BINARY_DIR}/component)
include(CPack)
