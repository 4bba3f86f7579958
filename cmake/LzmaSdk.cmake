# The LZMA SDK's C coders from Debian's source package lzma (scripts/setup fetches it), for the
# compiler of whichever project includes this: the cross-built programs and the build machine's
# tools. tw_lzma_dec is LzmaDec and the x86 branch filter, all that the installer links;
# tw_lzma_enc adds LzmaEnc for the packers, which then give the same bytes on both machines. The
# encoder runs on one thread (_7ZIP_ST): the packer encodes many entries at once instead.
if(NOT TARNWELL_LZMA_DIR)
    set(TARNWELL_SOURCES_CACHE /var/cache/tarnwell/sources CACHE PATH "Debian source packages that the build uses")
    file(GLOB lzmaFolders LIST_DIRECTORIES true ${TARNWELL_SOURCES_CACHE}/lzma-[0-9]*)
    list(SORT lzmaFolders COMPARE NATURAL ORDER DESCENDING)
    list(GET lzmaFolders 0 TARNWELL_LZMA_DIR)
endif()
if(NOT EXISTS "${TARNWELL_LZMA_DIR}/C/LzmaDec.h")
    message(FATAL_ERROR "The sources of lzma are not in ${TARNWELL_SOURCES_CACHE} (scripts/setup fetches them).")
endif()
message(STATUS "lzma for ${PROJECT_NAME}: ${TARNWELL_LZMA_DIR}")

add_library(tw_lzma_dec STATIC ${TARNWELL_LZMA_DIR}/C/LzmaDec.c ${TARNWELL_LZMA_DIR}/C/Bra86.c)
target_include_directories(tw_lzma_dec SYSTEM PUBLIC ${TARNWELL_LZMA_DIR}/C)
target_compile_options(tw_lzma_dec PRIVATE -w)

add_library(tw_lzma_enc STATIC ${TARNWELL_LZMA_DIR}/C/LzmaEnc.c ${TARNWELL_LZMA_DIR}/C/LzFind.c)
target_include_directories(tw_lzma_enc SYSTEM PUBLIC ${TARNWELL_LZMA_DIR}/C)
target_compile_definitions(tw_lzma_enc PRIVATE _7ZIP_ST)
target_compile_options(tw_lzma_enc PRIVATE -O2 -w)
target_link_libraries(tw_lzma_enc PUBLIC tw_lzma_dec)
