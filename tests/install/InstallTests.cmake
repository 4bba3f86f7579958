# The engine's tests carry a small payload as their own resource 103: a Windows program writes it at
# build time (run through wine, the build's emulator) from the table in TestPayload.h, and windres
# links it. The main window that owns the engine's alerts needs the installer's icon and logo.
add_executable(install_archive_writer ${CMAKE_CURRENT_SOURCE_DIR}/install/generator/WriteInstallArchive.cpp)
target_include_directories(install_archive_writer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(install_archive_writer PRIVATE tw_format)

set(INSTALL_TEST_ARCHIVE ${CMAKE_CURRENT_BINARY_DIR}/install-test-archive.bin)
add_custom_command(OUTPUT ${INSTALL_TEST_ARCHIVE}
    COMMAND install_archive_writer install-test-archive.bin
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS install_archive_writer
    VERBATIM)
set(INSTALL_TEST_RC ${CMAKE_CURRENT_BINARY_DIR}/install-test-archive.rc)
set(INSTALL_TEST_PICTURES ${PROJECT_SOURCE_DIR}/src/resources/tarnwell.ico ${PROJECT_SOURCE_DIR}/src/resources/logo.bmp
    ${PROJECT_SOURCE_DIR}/src/resources/logo-48.bmp ${PROJECT_SOURCE_DIR}/src/resources/logo-64.bmp)
file(CONFIGURE OUTPUT ${INSTALL_TEST_RC} CONTENT "101 ICON \"${PROJECT_SOURCE_DIR}/src/resources/tarnwell.ico\"
102 BITMAP \"${PROJECT_SOURCE_DIR}/src/resources/logo.bmp\"
106 BITMAP \"${PROJECT_SOURCE_DIR}/src/resources/logo-48.bmp\"
107 BITMAP \"${PROJECT_SOURCE_DIR}/src/resources/logo-64.bmp\"
103 RCDATA \"${INSTALL_TEST_ARCHIVE}\"
")
set_source_files_properties(${INSTALL_TEST_RC} PROPERTIES OBJECT_DEPENDS "${INSTALL_TEST_ARCHIVE};${INSTALL_TEST_PICTURES}")

tarnwell_subsystem_tests(install_tests install LIBRARIES tw_app
    RESOURCES ${INSTALL_TEST_RC} ${INSTALL_TEST_ARCHIVE})
