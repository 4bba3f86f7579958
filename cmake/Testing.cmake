# GoogleTest from Debian's sources, built with the cross compiler. Test executables run through
# wine; one executable per subsystem because every wine start costs time.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The wine prefix is made once, before any test runs in it.
add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit 0)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)

# tarnwell_add_test(name SOURCES ... LIBRARIES ...): a console test executable run by ctest.
function(tarnwell_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES;RESOURCES" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${T_RESOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBRARIES} ZLIB::ZLIB GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
        ENVIRONMENT "TARNWELL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
