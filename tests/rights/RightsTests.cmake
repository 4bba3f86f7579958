# Test builds of the installer stub and both uninstallers whose rights test the tests choose
# (rights/ForcedRights.cpp replaces windows/Rights.cpp at link time). They are built only here,
# never shipped, and a test proves that the shipped programs hold no such switch.
set(RIGHTS_DIR ${CMAKE_CURRENT_BINARY_DIR}/rights)
set(FORCED_RIGHTS ${CMAKE_CURRENT_SOURCE_DIR}/rights/ForcedRights.cpp)
add_executable(rights_stub WIN32 ${PROJECT_SOURCE_DIR}/src/app/Main.cpp
    ${PROJECT_SOURCE_DIR}/src/resources/installer.rc ${FORCED_RIGHTS})
target_include_directories(rights_stub PRIVATE ${PROJECT_SOURCE_DIR}/src/resources)
target_link_libraries(rights_stub PRIVATE tw_app)
foreach(program _unsetup _unsetupu)
    add_executable(rights${program} WIN32 ${PROJECT_SOURCE_DIR}/src/uninstall/Main.cpp
        ${PROJECT_SOURCE_DIR}/src/uninstall/uninstaller.rc ${FORCED_RIGHTS})
    target_include_directories(rights${program} PRIVATE ${PROJECT_SOURCE_DIR}/src/uninstall)
    target_link_libraries(rights${program} PRIVATE tw_uninstall)
    set_target_properties(rights${program} PROPERTIES OUTPUT_NAME ${program})
endforeach()
target_compile_definitions(rights_unsetup PRIVATE TARNWELL_ELEVATING_UNINSTALLER)
set_target_properties(rights_stub rights_unsetup rights_unsetupu PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${RIGHTS_DIR})
foreach(target rights_stub rights_unsetup rights_unsetupu)
    target_link_options(${target} PRIVATE -municode)
endforeach()

# The switch is in the test builds and in no shipped program.
add_test(NAME shipped_programs_have_no_rights_switch
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/rights/check-no-switch
        $<TARGET_FILE:rights_stub> $<TARGET_FILE:rights_unsetup> $<TARGET_FILE:rights_unsetupu> --
        $<TARGET_FILE:tarnwell-stub> $<TARGET_FILE:_unsetup> $<TARGET_FILE:_unsetupu>)
