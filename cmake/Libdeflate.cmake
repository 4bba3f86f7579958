# libdeflate for the installer, cross-built from Debian's source package of the release that the
# build machine's libdeflate-dev is (scripts/setup fetches it). Only the decoder, the CRC-32 and the
# processor detection that picks their fastest forms are built: the installer compresses nothing.
set(TARNWELL_SOURCES_CACHE /var/cache/tarnwell/sources CACHE PATH "Debian source packages that the build uses")
file(GLOB libdeflateFolders LIST_DIRECTORIES true ${TARNWELL_SOURCES_CACHE}/libdeflate-*)
list(FILTER libdeflateFolders INCLUDE REGEX "/libdeflate-[0-9.]+$")
list(SORT libdeflateFolders COMPARE NATURAL ORDER DESCENDING)
list(GET libdeflateFolders 0 TARNWELL_LIBDEFLATE_DIR)
if(NOT EXISTS "${TARNWELL_LIBDEFLATE_DIR}/libdeflate.h")
    message(FATAL_ERROR "libdeflate's sources are not in ${TARNWELL_SOURCES_CACHE} (scripts/setup fetches them).")
endif()
message(STATUS "libdeflate for the installer: ${TARNWELL_LIBDEFLATE_DIR}")

add_library(tw_libdeflate STATIC
    ${TARNWELL_LIBDEFLATE_DIR}/lib/deflate_decompress.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/crc32.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/utils.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/x86/cpu_features.c)
target_include_directories(tw_libdeflate SYSTEM PUBLIC ${TARNWELL_LIBDEFLATE_DIR})
# As its own build compiles it.
target_compile_definitions(tw_libdeflate PRIVATE _ANSI_SOURCE)
target_compile_options(tw_libdeflate PRIVATE -fvisibility=hidden -w)
