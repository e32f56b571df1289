# SPDX-License-Identifier: MIT
# The libraries as other programs install and use them: shared, versioned, with hidden symbols and
# an export macro, public headers included as <Digbox/<folder>/<header>>, exported as
# Digbox::<name>, each in an export set of its own (Digbox<name>Targets), which DigboxConfig.cmake
# loads only where the libraries that one needs are found. Only what is installed is exported; the
# internals of a folder are a static library of hidden symbols that its shared library (and the
# tests) link.

include(GNUInstallDirs)
include(GenerateExportHeader)
# The headers as a consumer sees them, in the build tree: <Digbox/<folder>/...> links to our
# sources, beside the generated headers. Installed, the same tree sits in <prefix>/include.
set(DIGBOX_BUILD_INCLUDE ${PROJECT_BINARY_DIR}/include)

# digbox_add_library(<target> NAME <exported name> [DEVELOPMENT <component>] SOURCES ... PUBLIC_HEADERS ...)
# Builds lib Digbox<name>.so, installed as the component lib<name lower case> (a package of its
# own), alias Digbox::<name>, export macro DIGBOX_<NAME>_EXPORT from
# <Digbox/<folder>/<name lower case>_export.h> (folder: the current source folder's name). The
# headers and the link name go to the DEVELOPMENT component ("development" unless named), and
# the export set Digbox<name>Targets with them.
function(digbox_add_library target)
    cmake_parse_arguments(ARG "" "NAME;DEVELOPMENT" "SOURCES;PUBLIC_HEADERS" ${ARGN})
    if(NOT ARG_DEVELOPMENT)
        set(ARG_DEVELOPMENT development)
    endif()
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    string(TOLOWER ${ARG_NAME} lower)

    add_library(${target} SHARED ${ARG_SOURCES} ${ARG_PUBLIC_HEADERS})
    add_library(Digbox::${ARG_NAME} ALIAS ${target})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME Digbox${ARG_NAME}
        EXPORT_NAME ${ARG_NAME}
        VERSION ${PROJECT_VERSION}
        # 0.x promises no binary compatibility from one minor version to the next.
        SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    set(headerDir ${DIGBOX_BUILD_INCLUDE}/Digbox/${folder})
    set(exportHeader ${headerDir}/${lower}_export.h)
    generate_export_header(${target} BASE_NAME digbox_${lower} EXPORT_FILE_NAME ${exportHeader})
    foreach(header IN LISTS ARG_PUBLIC_HEADERS)
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${headerDir}/${header} SYMBOLIC)
    endforeach()
    # The compiler hides what is not marked for export, except template code of the libraries we
    # use, which carries their default visibility: the linker keeps that inside too. (A Windows
    # DLL exports only what is marked in the first place.)
    if(NOT WIN32)
        target_link_options(${target} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map)
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)
    endif()
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${DIGBOX_BUILD_INCLUDE}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    # The libraries are C++20 inside; what they install compiles as C++17, Qt 6's own minimum.
    target_compile_features(${target} PUBLIC cxx_std_17)
    digbox_warnings(${target})

    install(TARGETS ${target} EXPORT Digbox${ARG_NAME}Targets
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib${lower} NAMELINK_COMPONENT ${ARG_DEVELOPMENT})
    install(FILES ${ARG_PUBLIC_HEADERS} ${exportHeader}
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Digbox/${folder} COMPONENT ${ARG_DEVELOPMENT})
    install(EXPORT Digbox${ARG_NAME}Targets NAMESPACE Digbox:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Digbox
            COMPONENT ${ARG_DEVELOPMENT})
endfunction()

# digbox_add_internal(<target> SOURCES ...)
# A folder's internals: a static library, position-independent and hidden, that the folder's shared
# library links privately. Nothing of it is installed or exported.
function(digbox_add_internal target)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    digbox_warnings(${target})
endfunction()
