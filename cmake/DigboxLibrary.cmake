# SPDX-License-Identifier: MIT
# The libraries as other programs install and use them: shared, versioned, with hidden symbols and
# an export macro, public headers under include/Digbox/<folder>/, exported as Digbox::<name>.

include(GNUInstallDirs)
include(GenerateExportHeader)

# Installed under this name, the export set that DigboxConfig.cmake loads.
set(DIGBOX_EXPORT_SET DigboxTargets)

# digbox_add_library(<target> NAME <exported name> SOURCES ... PUBLIC_HEADERS ...)
# Builds lib Digbox<name>.so, installed as the component lib<name lower case> (a package of its
# own), alias Digbox::<name>, export macro DIGBOX_<NAME>_EXPORT from
# "<folder>/<name lower case>_export.h" (folder: the current source folder's name).
function(digbox_add_library target)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;PUBLIC_HEADERS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    string(TOLOWER ${ARG_NAME} lower)
    string(TOUPPER ${ARG_NAME} upper)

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
    set(exportHeader ${PROJECT_BINARY_DIR}/include/${folder}/${lower}_export.h)
    generate_export_header(${target} BASE_NAME digbox_${lower} EXPORT_FILE_NAME ${exportHeader})
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
        $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/Digbox>)
    target_compile_features(${target} PUBLIC cxx_std_20)
    digbox_warnings(${target})

    install(TARGETS ${target} EXPORT ${DIGBOX_EXPORT_SET}
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib${lower} NAMELINK_COMPONENT development)
    install(FILES ${ARG_PUBLIC_HEADERS} ${exportHeader}
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Digbox/${folder} COMPONENT development)
endfunction()
