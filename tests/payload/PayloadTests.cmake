# The payload tests carry the probe archive as their own resource 103: a small Windows program
# writes it at build time (run through wine, the build's emulator) and windres links it. The probes
# are copies of the installer's start-up without a payload; the tests append archives to copies
# of them and start those.
add_executable(payload_archive_writer ${CMAKE_CURRENT_SOURCE_DIR}/payload/generator/WriteProbeArchive.cpp)
target_include_directories(payload_archive_writer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(payload_archive_writer PRIVATE ZLIB::ZLIB)

set(PAYLOAD_PROBE_ARCHIVE ${CMAKE_CURRENT_BINARY_DIR}/payload-probe-archive.bin)
add_custom_command(OUTPUT ${PAYLOAD_PROBE_ARCHIVE}
    COMMAND payload_archive_writer payload-probe-archive.bin
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DEPENDS payload_archive_writer
    VERBATIM)
set(PAYLOAD_TEST_RC ${CMAKE_CURRENT_BINARY_DIR}/payload-probe-archive.rc)
file(CONFIGURE OUTPUT ${PAYLOAD_TEST_RC} CONTENT "103 RCDATA \"${PAYLOAD_PROBE_ARCHIVE}\"\n")
set_source_files_properties(${PAYLOAD_TEST_RC} PROPERTIES OBJECT_DEPENDS ${PAYLOAD_PROBE_ARCHIVE})

set(PAYLOAD_EMPTY_RESOURCE ${CMAKE_CURRENT_BINARY_DIR}/payload-empty-resource.bin)
set(PAYLOAD_EMPTY_RC ${CMAKE_CURRENT_BINARY_DIR}/payload-empty-resource.rc)
file(CONFIGURE OUTPUT ${PAYLOAD_EMPTY_RESOURCE} CONTENT "")
file(CONFIGURE OUTPUT ${PAYLOAD_EMPTY_RC} CONTENT "103 RCDATA \"${PAYLOAD_EMPTY_RESOURCE}\"\n")

set(PAYLOAD_PROBE_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/payload/probe/PayloadOpenProbe.cpp)
add_executable(payload_probe ${PAYLOAD_PROBE_SOURCE})
add_executable(payload_probe_empty_resource ${PAYLOAD_PROBE_SOURCE} ${PAYLOAD_EMPTY_RC})
foreach(probe payload_probe payload_probe_empty_resource)
    target_link_libraries(${probe} PRIVATE tw_payload)
    target_link_options(${probe} PRIVATE -municode)
    target_include_directories(${probe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endforeach()

tarnwell_subsystem_tests(payload_tests payload LIBRARIES tw_payload
    RESOURCES ${PAYLOAD_TEST_RC} ${PAYLOAD_PROBE_ARCHIVE})
if(TARGET payload_tests)
    add_dependencies(payload_tests payload_probe payload_probe_empty_resource)
    # The LZMA records of the tests come from the packer's own encoder.
    target_sources(payload_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools/pack/LzmaEncoder.cpp
        ${PROJECT_SOURCE_DIR}/tools/pack/SolidEncoder.cpp)
    target_include_directories(payload_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools)
    target_link_libraries(payload_tests PRIVATE tw_lzma_enc)
endif()
