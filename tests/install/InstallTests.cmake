# The engine's tests carry a small payload as their own resource 103: a Windows program writes it at
# build time (run through wine, the build's emulator) from the table in TestPayload.h, and windres
# links it. They need no window: a scripted stand-in answers the engine's questions.
add_executable(install_archive_writer ${CMAKE_CURRENT_SOURCE_DIR}/install/generator/WriteInstallArchive.cpp)
target_include_directories(install_archive_writer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(install_archive_writer PRIVATE tw_format ZLIB::ZLIB)

set(INSTALL_TEST_ARCHIVE ${CMAKE_CURRENT_BINARY_DIR}/install-test-archive.bin)
add_custom_command(OUTPUT ${INSTALL_TEST_ARCHIVE}
    COMMAND install_archive_writer install-test-archive.bin
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS install_archive_writer
    VERBATIM)
set(INSTALL_TEST_RC ${CMAKE_CURRENT_BINARY_DIR}/install-test-archive.rc)
file(CONFIGURE OUTPUT ${INSTALL_TEST_RC} CONTENT "103 RCDATA \"${INSTALL_TEST_ARCHIVE}\"
")
set_source_files_properties(${INSTALL_TEST_RC} PROPERTIES OBJECT_DEPENDS "${INSTALL_TEST_ARCHIVE}")

# The cases that install onto a full drive T:.
set(INSTALL_FULL_DISK_TESTS
    InstallTest.AnInstallationThatCannotFitAsksFirst InstallTest.QuestionsAndStatusLinesOfEveryFaultInBothLanguages
    InstallJournalTest.NoStepGoesThroughALink FullDiskJournalTest.* ManySmallFilesTest.FullDiskAsksAndAStopRollsBackEverything
    LargeEntryTest.FullDiskAsksAndCancelLeavesNothing)
list(JOIN INSTALL_FULL_DISK_TESTS : INSTALL_FULL_DISK_FILTER)
tarnwell_subsystem_tests(install_tests install LIBRARIES tw_install
    RESOURCES ${INSTALL_TEST_RC} ${INSTALL_TEST_ARCHIVE} FULL_DISK ${INSTALL_FULL_DISK_FILTER})
# A failed registration is made by turning the user's list of installed programs volatile, which
# only works while no other test has an entry in it.
set_property(TEST install_tests uninstall_tests APPEND PROPERTY RESOURCE_LOCK tarnwell_uninstall_list)
# The 64-bit program's cases in a 64-bit prefix, where the machine's list has two views.
add_test(NAME install_tests_win64 COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:install_tests>
    --gtest_brief=1 --gtest_filter=Program64Test.*)
set_tests_properties(install_tests_win64 PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED wine64
    ENVIRONMENT "TARNWELL_WINEARCH=win64;WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-win64")
