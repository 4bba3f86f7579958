# The uninstallers' tests: the sequence, its rules and its alerts in process, and both programs
# end to end under wine, started through the command that the installer registers.
tarnwell_subsystem_tests(uninstall_tests uninstall LIBRARIES tw_uninstall)
# The same in a 64-bit prefix, where the rules meet both Program Files roots and SysWOW64.
add_test(NAME uninstall_tests_win64
    COMMAND ${PROJECT_SOURCE_DIR}/tests/own-prefix ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/tests/uninstall-win64
        $<TARGET_FILE:uninstall_tests> --gtest_brief=1)
# Its alerts show on the shared display, so it takes turns with the other tests that show windows.
set_tests_properties(uninstall_tests_win64 PROPERTIES TIMEOUT 900 RESOURCE_LOCK tarnwell_display_focus
    FIXTURES_REQUIRED wine64 ENVIRONMENT TARNWELL_WINEARCH=win64)

# The end-to-end tests: installations made by the real installer (for all users) or laid out as it
# lays them out (for the current user, which wine, whose user is always an administrator, never
# installs), removed by the real uninstallers through the registered command.
add_executable(uninstall_probe ${CMAKE_CURRENT_SOURCE_DIR}/uninstall/probe/UninstallProbe.cpp)
target_include_directories(uninstall_probe PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(uninstall_probe PRIVATE shell32 ole32 uuid advapi32)
target_link_options(uninstall_probe PRIVATE -municode)
foreach(case all-users per-user hostile polish links parents all-users-win64 polish-win64)
    add_test(NAME uninstall_e2e_${case}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/uninstall/drive-uninstaller ${case} ${CMAKE_BINARY_DIR}
            ${PROJECT_SOURCE_DIR} $<TARGET_FILE:uninstall_probe> $<TARGET_FILE:e2e_desktop_keeper>)
    # Each case clones the template prefix of its kind, and drives windows (tests/e2e/CMakeLists.txt).
    set(template wine)
    if(case MATCHES "-win64$")
        set(template wine64)
    endif()
    set_tests_properties(uninstall_e2e_${case} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED ${template} PROCESSORS 2)
endforeach()
