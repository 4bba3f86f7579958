# tarnwell-pack.exe: the packer of tools/pack built for Windows from the same sources, for the
# software makers who pack there. It lands in bin/ beside the stub and the uninstallers that it
# takes by default, as the build machine's tarnwell-pack does.
file(GLOB WINDOWS_PACK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/pack/*.cpp)
list(REMOVE_ITEM WINDOWS_PACK_SOURCES ${PROJECT_SOURCE_DIR}/tools/pack/Main.cpp)
file(GLOB WINDOWS_PACK_FORMAT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/payload/format/*.cpp)
add_library(tw_pack_windows STATIC ${WINDOWS_PACK_SOURCES} ${WINDOWS_PACK_FORMAT_SOURCES})
target_include_directories(tw_pack_windows PUBLIC ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tw_pack_windows PUBLIC tw_libdeflate_packer ZLIB::ZLIB)
target_link_libraries(tw_pack_windows PRIVATE tw_lzma_enc)

add_executable(tarnwell-pack-windows ${PROJECT_SOURCE_DIR}/tools/pack/Main.cpp)
target_link_libraries(tarnwell-pack-windows PRIVATE tw_pack_windows)
target_link_options(tarnwell-pack-windows PRIVATE -municode)
set_target_properties(tarnwell-pack-windows PROPERTIES OUTPUT_NAME tarnwell-pack
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
