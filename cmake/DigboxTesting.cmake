# SPDX-License-Identifier: MIT
# The environment of every test: widgets without a display, and the sanitizers' settings.
set(DIGBOX_TEST_ENVIRONMENT
    QT_QPA_PLATFORM=offscreen
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1)
if(NOT WIN32)
    # The crash records of rewrites in place go to the build's folder, never to the user's.
    list(APPEND DIGBOX_TEST_ENVIRONMENT XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state)
endif()
if(WIN32)
    # Under Wine: a Windows of the build's own, quiet, without the .NET and browser add-ons, and a
    # UTF-8 locale, without which Wine cannot give a file a name beyond ASCII.
    list(APPEND DIGBOX_TEST_ENVIRONMENT WINEPREFIX=${PROJECT_BINARY_DIR}/wine WINEDEBUG=-all
         "WINEDLLOVERRIDES=mscoree,mshtml=" LC_ALL=C.UTF-8)
endif()
# A folder of the machine as the program under test names it: through Wine's drive Z: on Windows.
function(digbox_test_path variable path)
    if(WIN32)
        set(${variable} Z:${path} PARENT_SCOPE)
    else()
        set(${variable} ${path} PARENT_SCOPE)
    endif()
endfunction()
# No test may wait for ever: one that hangs (a dialog nobody closes) fails after this many seconds.
set(DIGBOX_TEST_TIMEOUT 120)

# Builds one test program and registers it with ctest under the same name.
function(digbox_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    add_test(NAME ${name} COMMAND ${name}) # under CMAKE_CROSSCOMPILING_EMULATOR where there is one
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${DIGBOX_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}"
                                            TIMEOUT ${DIGBOX_TEST_TIMEOUT})
endfunction()
