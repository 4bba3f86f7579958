# Test builds of the installer stub and both uninstallers whose rights test the tests choose
# (rights/ForcedRights.cpp replaces windows/Rights.cpp at link time). They are built only here,
# never shipped, and a test proves that the shipped programs hold no such switch.
set(RIGHTS_DIR ${CMAKE_CURRENT_BINARY_DIR}/rights)
set(FORCED_RIGHTS ${CMAKE_CURRENT_SOURCE_DIR}/rights/ForcedRights.cpp)
add_executable(rights_stub WIN32 ${PROJECT_SOURCE_DIR}/src/app/Main.cpp
    ${PROJECT_SOURCE_DIR}/src/resources/installer.rc ${FORCED_RIGHTS})
target_include_directories(rights_stub PRIVATE ${PROJECT_SOURCE_DIR}/src/resources ${TARNWELL_MANIFEST_DIR})
target_link_libraries(rights_stub PRIVATE tw_app)
# One uninstaller under both names, as the shipped one.
add_executable(rights_unsetup WIN32 ${PROJECT_SOURCE_DIR}/src/uninstall/Main.cpp
    ${PROJECT_SOURCE_DIR}/src/uninstall/uninstaller.rc ${FORCED_RIGHTS})
target_include_directories(rights_unsetup PRIVATE ${PROJECT_SOURCE_DIR}/src/uninstall ${TARNWELL_MANIFEST_DIR})
target_link_libraries(rights_unsetup PRIVATE tw_uninstall)
set_target_properties(rights_unsetup PROPERTIES OUTPUT_NAME _unsetup)
set_target_properties(rights_stub rights_unsetup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RIGHTS_DIR})
add_custom_command(TARGET rights_unsetup POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:rights_unsetup> ${RIGHTS_DIR}/_unsetupu.exe
    BYPRODUCTS ${RIGHTS_DIR}/_unsetupu.exe
    VERBATIM)
foreach(target rights_stub rights_unsetup)
    target_link_options(${target} PRIVATE -municode)
endforeach()

# The switch is in the test builds and in no shipped program.
add_test(NAME shipped_programs_have_no_rights_switch
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/rights/check-no-switch
        $<TARGET_FILE:rights_stub> $<TARGET_FILE:rights_unsetup> --
        $<TARGET_FILE:tarnwell-stub> $<TARGET_FILE:_unsetup>)
