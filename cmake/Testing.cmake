# GoogleTest from Debian's sources, built with the cross compiler. Test executables run through
# wine; one executable per subsystem because every wine start costs time.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The shared wine prefix, and the templates that every other prefix of the tests is cloned from
# (cmake/wine-prefix), are made once, before any test runs in them: "wine" for 32 bits, "wine64".
add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit 0)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
add_test(NAME wine_prefix_win64 COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-prefix ${CMAKE_BINARY_DIR})
set_tests_properties(wine_prefix_win64 PROPERTIES FIXTURES_SETUP wine64 TIMEOUT 600
    ENVIRONMENT "TARNWELL_WINEARCH=win64;WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-template-win64")

# tarnwell_add_test(name SOURCES ... LIBRARIES ... [FULL_DISK filter]): a console test executable run
# by ctest. The cases that the gtest filter FULL_DISK names fill a disk to its last byte: they run in
# an entry of their own, name_full_disk, in a wine prefix of its own whose drive T: is a disk of
# 256 KiB (tests/own-prefix), which is skipped, saying why, where no disk can be mounted.
function(tarnwell_add_test name)
    cmake_parse_arguments(T "" "FULL_DISK" "SOURCES;LIBRARIES;RESOURCES" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${T_RESOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBRARIES} ZLIB::ZLIB GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    set(others)
    if(T_FULL_DISK)
        set(others --gtest_filter=-${T_FULL_DISK})
        add_test(NAME ${name}_full_disk
            COMMAND ${PROJECT_SOURCE_DIR}/tests/own-prefix --disk ${CMAKE_BINARY_DIR}
                ${CMAKE_BINARY_DIR}/tests/full-disk/${name} $<TARGET_FILE:${name}> --gtest_brief=1
                --gtest_filter=${T_FULL_DISK})
        set_tests_properties(${name}_full_disk PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
            SKIP_RETURN_CODE 77)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 ${others})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
        ENVIRONMENT "TARNWELL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

