# The window tests carry the installer's manifest, icon and logo; their payload is a block of their
# own (test::UseArchive).
set(WINDOWS_TEST_RC ${CMAKE_CURRENT_BINARY_DIR}/windows-test-resources.rc)
set(WINDOWS_TEST_RESOURCES ${PROJECT_SOURCE_DIR}/src/resources)
file(CONFIGURE OUTPUT ${WINDOWS_TEST_RC} CONTENT "#include <windows.h>
CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${WINDOWS_TEST_RESOURCES}/app.manifest\"
101 ICON \"${WINDOWS_TEST_RESOURCES}/tarnwell.ico\"
102 BITMAP \"${WINDOWS_TEST_RESOURCES}/logo.bmp\"
106 BITMAP \"${WINDOWS_TEST_RESOURCES}/logo-48.bmp\"
107 BITMAP \"${WINDOWS_TEST_RESOURCES}/logo-64.bmp\"
")
set_source_files_properties(${WINDOWS_TEST_RC} PROPERTIES OBJECT_DEPENDS
    "${WINDOWS_TEST_RESOURCES}/app.manifest;${WINDOWS_TEST_RESOURCES}/tarnwell.ico;${WINDOWS_TEST_RESOURCES}/logo.bmp;${WINDOWS_TEST_RESOURCES}/logo-48.bmp;${WINDOWS_TEST_RESOURCES}/logo-64.bmp")

tarnwell_subsystem_tests(windows_tests windows LIBRARIES tw_windows RESOURCES ${WINDOWS_TEST_RC})
# The X display is shared: the tests that show windows and move the keyboard focus take turns.
set(WINDOWS_DISPLAY_LOCK tarnwell_display_focus)
if(TARGET windows_tests)
    set_tests_properties(windows_tests PROPERTIES RESOURCE_LOCK ${WINDOWS_DISPLAY_LOCK})
endif()

# The main and licence windows of a made-up program, for the screenshots.
add_executable(window_gallery WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/windows/gallery/WindowGallery.cpp ${WINDOWS_TEST_RC})
target_include_directories(window_gallery PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(window_gallery PRIVATE tw_windows ZLIB::ZLIB)
target_link_options(window_gallery PRIVATE -municode)

# DLLs named like those that the installer loads at run time, and a loader that takes them the
# unsafe way as the control.
set(PLANTED_DIR ${CMAKE_CURRENT_BINARY_DIR}/planted)
foreach(name msimg32 shcore uxtheme version)
    add_library(planted_${name} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/windows/planted/PlantedDll.cpp)
    target_include_directories(planted_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    set_target_properties(planted_${name} PROPERTIES OUTPUT_NAME ${name} PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${PLANTED_DIR})
    list(APPEND PLANTED_TARGETS planted_${name})
endforeach()
add_executable(naive_loader WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/windows/planted/NaiveLoader.cpp)
target_include_directories(naive_loader PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_options(naive_loader PRIVATE -municode)
set_target_properties(naive_loader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PLANTED_DIR})

# The real installer, packed and driven from outside.
set(DRIVE_INSTALLER ${CMAKE_CURRENT_SOURCE_DIR}/windows/drive-installer)
foreach(case exit-confirmed damaged-payload dll-planting screenshots dll-planting-win64)
    add_test(NAME installer_${case}
        COMMAND bash ${DRIVE_INSTALLER} ${case} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:e2e_desktop_keeper>)
    # Each case clones the template prefix of its kind, and drives windows (tests/e2e/CMakeLists.txt).
    set(template wine)
    if(case MATCHES "-win64$")
        set(template wine64)
    endif()
    set_tests_properties(installer_${case} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED ${template} PROCESSORS 2)
endforeach()
