# SPDX-License-Identifier: MIT
# What other programs find after an install: the CMake package (DigboxConfig.cmake with its version
# file, and each library's exported targets, which digbox_add_library installs), one pkg-config
# file per library; and the Debian packages that CPack makes of it all (scripts/package).

include(CMakePackageConfigHelpers)

set(DIGBOX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Digbox)
set(DIGBOX_COMPONENTS Runtime IniFile Widgets)
if(DIGBOX_QUICK)
    list(APPEND DIGBOX_COMPONENTS Quick)
endif()
configure_package_config_file(cmake/DigboxConfig.cmake.in ${PROJECT_BINARY_DIR}/DigboxConfig.cmake
                              INSTALL_DESTINATION ${DIGBOX_CMAKE_DIR} PATH_VARS QT6_INSTALL_QML)
# 0.x: a program built for 0.3 takes any 0.3.x, and nothing else.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DigboxConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DigboxConfig.cmake ${PROJECT_BINARY_DIR}/DigboxConfigVersion.cmake
        DESTINATION ${DIGBOX_CMAKE_DIR} COMPONENT development)

# The pkg-config files name the prefix they are installed under, the one cmake --install is given
# included: they are written at install time, so that every path they give is plain. Files of the
# packages unpacked elsewhere name /usr; their prefix line is the one to change.
set(DIGBOX_PC_PREFIX "@DIGBOX_PC_PREFIX@") # kept for the install-time pass
foreach(library IN LISTS DIGBOX_COMPONENTS)
    set(DIGBOX_PC_NAME ${library})
    set(DIGBOX_PC_VARIABLES "")
    set(development development)
    if(library STREQUAL "Runtime")
        set(DIGBOX_PC_REQUIRES "")
        set(DIGBOX_PC_DESCRIPTION "Number and text conversions and errors of the Digbox field")
    elseif(library STREQUAL "IniFile")
        set(DIGBOX_PC_REQUIRES "DigboxRuntime = ${PROJECT_VERSION}")
        set(DIGBOX_PC_DESCRIPTION "INI files read as the Windows profile functions read them, written safely")
    elseif(library STREQUAL "Quick")
        # qmlimportpath: where the QML module Digbox lies, for programs that load it from there.
        set(DIGBOX_PC_REQUIRES "DigboxRuntime = ${PROJECT_VERSION}, Qt6Quick >= 6.4")
        set(DIGBOX_PC_VARIABLES "qmlimportpath=\${prefix}/${QT6_INSTALL_QML}")
        set(DIGBOX_PC_DESCRIPTION "DigboxField, the Digbox numeric input field for Qt Quick")
        set(development quickdevelopment)
    else()
        set(DIGBOX_PC_REQUIRES "DigboxRuntime = ${PROJECT_VERSION}, Qt6Widgets >= 6.4")
        set(DIGBOX_PC_DESCRIPTION "TDigbox, a numeric input field for Qt 6 Widgets")
    endif()
    set(template ${PROJECT_BINARY_DIR}/pkgconfig/Digbox${library}.pc.in)
    configure_file(cmake/digbox.pc.in ${template} @ONLY)
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/Digbox${library}.pc")
    install(CODE "
        set(DIGBOX_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
        message(STATUS \"Installing: ${installed}\")
        configure_file(\"${template}\" \"${installed}\" @ONLY)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"${installed}\")" COMPONENT ${development})
endforeach()

# Debian packages: one for each shared library, as Debian names them after their sonames; the
# development files with the Designer plugin, and those of the Qt Quick part apart, so that a
# Widgets program needs no Qt Quick; the API reference with the examples; and the test bench. Each
# carries the copyright file and the changelog that Debian asks of every package.
set(DIGBOX_RELEASE_DATE "Tue, 15 Dec 2026 12:00:00 +0000") # the date of this version's release
set(DIGBOX_SO_SUFFIX ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(DIGBOX_DEB_EXACT "(= ${PROJECT_VERSION})")
# usr/share/doc/<package>/copyright and changelog.gz, which Debian asks of every package.
configure_file(cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/debian/changelog)
# digbox_package_docs(<component> <package> [<copyright file>, the libraries' one unless named])
function(digbox_package_docs component package)
    set(copyright cmake/debian/copyright.in)
    if(ARGC GREATER 2)
        set(copyright ${ARGV2})
    endif()
    install(FILES ${copyright} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} RENAME copyright
            COMPONENT ${component})
    install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
            COMPONENT ${component})
endfunction()

# Each library's package: named after its soname; ldconfig run by its trigger (CPack would write
# maintainer scripts that call it whenever a package brings none of its own, so the libraries bring
# scripts that do nothing, and lintian is told why); and the shlibs file that dpkg-shlibdeps reads
# for programs built against it (CPack's own would also list the Designer plugin of the development
# package, which has no soname).
set(DIGBOX_DEB_LIBRARIES)
foreach(library IN LISTS DIGBOX_COMPONENTS)
    string(TOLOWER ${library} lower)
    string(TOUPPER ${library} upper)
    set(package libdigbox${lower}${DIGBOX_SO_SUFFIX})
    set(DIGBOX_DEB_${upper} ${package})
    list(APPEND DIGBOX_DEB_LIBRARIES "${package} ${DIGBOX_DEB_EXACT}")
    digbox_package_docs(lib${lower} ${package})
    configure_file(cmake/debian/library-overrides.in ${PROJECT_BINARY_DIR}/debian/${package} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/debian/${package} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            COMPONENT lib${lower})
    file(WRITE ${PROJECT_BINARY_DIR}/debian/lib${lower}/shlibs
         "libDigbox${library} ${DIGBOX_SO_SUFFIX} ${package} ${DIGBOX_DEB_EXACT}\n")
    set(CPACK_DEBIAN_LIB${upper}_PACKAGE_NAME ${package})
    set(CPACK_DEBIAN_LIB${upper}_PACKAGE_CONTROL_EXTRA
        ${PROJECT_SOURCE_DIR}/cmake/debian/triggers ${PROJECT_SOURCE_DIR}/cmake/debian/postinst
        ${PROJECT_SOURCE_DIR}/cmake/debian/postrm ${PROJECT_BINARY_DIR}/debian/lib${lower}/shlibs)
endforeach()
set(DIGBOX_DEB_WIDGETS_LIBRARIES ${DIGBOX_DEB_LIBRARIES}) # what the test bench and libdigbox-dev need
list(FILTER DIGBOX_DEB_WIDGETS_LIBRARIES EXCLUDE REGEX "^libdigboxquick")
list(JOIN DIGBOX_DEB_WIDGETS_LIBRARIES ", " DIGBOX_DEB_WIDGETS_LIBRARIES)
digbox_package_docs(development libdigbox-dev)
digbox_package_docs(testbench digbox-testbench)
if(DIGBOX_QUICK)
    digbox_package_docs(quickdevelopment libdigboxquick-dev)
endif()
if(DIGBOX_PYTHON) # its own copyright file: it links PyQt6
    digbox_package_docs(python python3-digbox python/debian/copyright)
endif()

# The API reference (scripts/docs) as HTML, and as a Qt help file where Qt Creator and Qt Assistant
# find Qt's own; and the examples' sources, each a project that builds against the installed
# packages.
option(DIGBOX_DOCS "Build the API reference and install it with the examples (the package libdigbox-doc)" OFF)
if(DIGBOX_DOCS)
    set(DIGBOX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/libdigbox-doc)
    # The folders of the sources, one level down: never into build/, where the Debian 13 stage
    # keeps a root whose links name its own /src.
    file(GLOB DIGBOX_DOC_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/*/*.h)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/docs/digbox.qch
                       COMMAND ${PROJECT_SOURCE_DIR}/scripts/docs ${PROJECT_BINARY_DIR}/docs > /dev/null
                       DEPENDS ${PROJECT_SOURCE_DIR}/scripts/docs ${DIGBOX_DOC_SOURCES} VERBATIM)
    add_custom_target(api_reference ALL DEPENDS ${PROJECT_BINARY_DIR}/docs/digbox.qch)
    install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html DESTINATION ${DIGBOX_DOC_DIR} COMPONENT doc)
    install(FILES ${PROJECT_BINARY_DIR}/docs/digbox.qch DESTINATION ${QT6_INSTALL_DOCS} COMPONENT doc)
    set(examples orderform measurements)
    if(DIGBOX_QUICK)
        list(APPEND examples quickorder quickmeasurements)
    endif()
    if(DIGBOX_PYTHON)
        list(APPEND examples python)
    endif()
    foreach(example IN LISTS examples)
        install(DIRECTORY examples/${example} DESTINATION ${DIGBOX_DOC_DIR}/examples COMPONENT doc
                PATTERN __pycache__ EXCLUDE)
    endforeach()
    digbox_package_docs(doc libdigbox-doc)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME digbox)
set(CPACK_PACKAGE_VENDOR "Digbox developers")
set(CPACK_PACKAGE_CONTACT "Digbox developers <digbox@example.org>")
# Each package has its own summary, the first line of its description: no common one goes before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL libruntime libinifile libwidgets development testbench)
if(DIGBOX_QUICK)
    list(APPEND CPACK_COMPONENTS_ALL libquick quickdevelopment)
endif()
if(DIGBOX_DOCS)
    list(APPEND CPACK_COMPONENTS_ALL doc)
endif()
if(DIGBOX_PYTHON)
    list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are in their packages, not anywhere dpkg-shlibdeps looks: those dependencies
# are named below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/runtime ${PROJECT_BINARY_DIR}/inifile
                                                ${PROJECT_BINARY_DIR}/component ${PROJECT_BINARY_DIR}/quick)
set(CPACK_DEBIAN_LIBRUNTIME_DESCRIPTION "number and text conversions of the Digbox numeric field
The run-time library of TDigbox, a numeric input field for Qt 6: reading and
writing numbers as text with a chosen decimal separator, the value variant,
colour names and the error types. It needs no Qt.")

set(CPACK_DEBIAN_LIBINIFILE_PACKAGE_DEPENDS "${DIGBOX_DEB_RUNTIME} ${DIGBOX_DEB_EXACT}")
set(CPACK_DEBIAN_LIBINIFILE_DESCRIPTION "INI files read and written safely, Windows style
The INI layer of the Digbox numeric field: files read as the Windows profile
functions read them (UTF-8, code page 1251 and UTF-16), written so that no
failure leaves a file half-written, with the owner, mode and attributes kept.")

set(CPACK_DEBIAN_LIBWIDGETS_PACKAGE_DEPENDS "${DIGBOX_DEB_RUNTIME} ${DIGBOX_DEB_EXACT}")
set(CPACK_DEBIAN_LIBWIDGETS_DESCRIPTION "TDigbox numeric input field for Qt 6 Widgets
A line edit that lets through only keystrokes that can form a number, reads
its text as a number, and can watch the number against a lower and an upper
bound, with a warning colour. Its Russian translation comes along.")

# The QML module rides with its library: the plugin loads it, and neither is any use alone. Its
# imports (QtQuick, QtQuick.Controls) are packages of their own that no linker sees.
set(CPACK_DEBIAN_LIBQUICK_PACKAGE_DEPENDS
    "${DIGBOX_DEB_RUNTIME} ${DIGBOX_DEB_EXACT}, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates")
set(CPACK_DEBIAN_LIBQUICK_DESCRIPTION "DigboxField numeric input field for Qt Quick
The QML module Digbox (import Digbox): DigboxField, a Qt Quick Controls text
field that lets through only keystrokes that can form a number, reads its text
as a number, and can watch the number against a lower and an upper bound, with
a warning colour. The same rules as the Widgets field, in the same library
core. Its Russian translation comes along.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libdigbox-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${DIGBOX_DEB_WIDGETS_LIBRARIES}, qt6-base-dev (>= 6.4)")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "libdigbox-doc")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files of the TDigbox numeric input field
Headers, the CMake package (find_package(Digbox)), pkg-config files and the
Qt Designer plugin that puts TDigbox in Designer's widget box. The Qt Quick
field's development files are in libdigboxquick-dev.")

set(CPACK_DEBIAN_QUICKDEVELOPMENT_PACKAGE_NAME libdigboxquick-dev)
set(CPACK_DEBIAN_QUICKDEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_QUICKDEVELOPMENT_PACKAGE_DEPENDS
    "libdigbox-dev ${DIGBOX_DEB_EXACT}, ${DIGBOX_DEB_QUICK} ${DIGBOX_DEB_EXACT}, qt6-declarative-dev (>= 6.4)")
set(CPACK_DEBIAN_QUICKDEVELOPMENT_PACKAGE_SUGGESTS "libdigbox-doc")
set(CPACK_DEBIAN_QUICKDEVELOPMENT_DESCRIPTION "development files of the DigboxField numeric field for Qt Quick
The C++ header of FieldRules, the CMake component Quick
(find_package(Digbox COMPONENTS Quick)) and the pkg-config file DigboxQuick,
for programs that link the Qt Quick field's library.")

# The Python module, for Debian's Python 3 and PyQt6; its forms' loader plugin goes into PyQt6's folder.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-digbox)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "${DIGBOX_DEB_WIDGETS_LIBRARIES}, python3 (>= 3.7), python3-pyqt6 (>= 6.4), python3-pyqt6.sip")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "${DIGBOX_DEB_QUICK}, python3-pyqt6.qtqml, pyqt6-dev-tools, libdigbox-doc")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "TDigbox numeric input field for PyQt6 programs
The Python module digbox: TDigbox as a PyQt6 widget, with its properties,
slots and signals; the number rules (StrToFloat, FloatToStr) and the INI layer
(TIniFile, TINIFile_2); the libraries' errors as Python exceptions. Forms made
in Qt Designer with the field load with PyQt6.uic, and DigboxField, the Qt
Quick field, is found by a PyQt6 QML program through digbox.qml_import_path().")

set(CPACK_DEBIAN_DOC_PACKAGE_NAME libdigbox-doc)
set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DOC_DESCRIPTION "API reference and examples of the Digbox numeric input fields
The reference of TDigbox, DigboxField and the libraries under them, as HTML
and as a Qt help file that Qt Creator and Qt Assistant show in their help;
and the sources of the examples, order forms with Qt Widgets, with Qt Quick
and in Python, and a table of measurements with Qt Widgets and with Qt
Quick, that build and run against the installed packages.")

set(CPACK_DEBIAN_TESTBENCH_PACKAGE_NAME digbox-testbench)
set(CPACK_DEBIAN_TESTBENCH_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TESTBENCH_PACKAGE_DEPENDS
    "${DIGBOX_DEB_WIDGETS_LIBRARIES}, fonts-liberation, qt6-translations-l10n")
set(CPACK_DEBIAN_TESTBENCH_DESCRIPTION "test bench of the TDigbox numeric input field
A window that sets the field's options and bounds, checks its number against
a second pair of bounds, and saves named configurations to test.ini.")
include(CPack)
