# The shipped programs' decoders, cross-built from Debian's source packages of the releases that the
# build machine has installed (scripts/setup fetches them): libdeflate's decoder, CRC-32 and Adler-32, and
# zlib's inflate for entries decoded in pieces. Neither compresses anything, and no exception ever
# passes through them, so they carry no unwind tables.
set(TARNWELL_SOURCES_CACHE /var/cache/tarnwell/sources CACHE PATH "Debian source packages that the build uses")

function(tarnwell_debian_source package header out)
    file(GLOB folders LIST_DIRECTORIES true ${TARNWELL_SOURCES_CACHE}/${package}-[0-9]*)
    list(SORT folders COMPARE NATURAL ORDER DESCENDING)
    list(GET folders 0 folder)
    if(NOT EXISTS "${folder}/${header}")
        message(FATAL_ERROR "The sources of ${package} are not in ${TARNWELL_SOURCES_CACHE} (scripts/setup fetches them).")
    endif()
    message(STATUS "${package} for the shipped programs: ${folder}")
    set(${out} ${folder} PARENT_SCOPE)
endfunction()

tarnwell_debian_source(libdeflate libdeflate.h TARNWELL_LIBDEFLATE_DIR)
tarnwell_debian_source(zlib zlib.h TARNWELL_ZLIB_DIR)

add_library(tw_libdeflate STATIC
    ${TARNWELL_LIBDEFLATE_DIR}/lib/deflate_decompress.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/adler32.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/crc32.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/utils.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/x86/cpu_features.c)
target_include_directories(tw_libdeflate SYSTEM PUBLIC ${TARNWELL_LIBDEFLATE_DIR})
# As its own build compiles it.
target_compile_definitions(tw_libdeflate PRIVATE _ANSI_SOURCE)

# The whole of libdeflate, the compressor too, for the packer built for Windows.
add_library(tw_libdeflate_packer STATIC
    ${TARNWELL_LIBDEFLATE_DIR}/lib/deflate_compress.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/deflate_decompress.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/zlib_compress.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/adler32.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/crc32.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/utils.c
    ${TARNWELL_LIBDEFLATE_DIR}/lib/x86/cpu_features.c)
target_include_directories(tw_libdeflate_packer SYSTEM PUBLIC ${TARNWELL_LIBDEFLATE_DIR})
target_compile_definitions(tw_libdeflate_packer PRIVATE _ANSI_SOURCE)
target_compile_options(tw_libdeflate_packer PRIVATE -O2 -w)

# Only inflate, which compares the zlib and gzip wrappers' check values; its CRC-32 is libdeflate's. Its names carry zlib's z_ prefix, so that the tests can link the whole zlib of the
# cross compiler beside it for writing streams.
add_library(tw_inflate STATIC
    ${TARNWELL_ZLIB_DIR}/inflate.c
    ${TARNWELL_ZLIB_DIR}/inftrees.c
    ${TARNWELL_ZLIB_DIR}/inffast.c
    ${TARNWELL_ZLIB_DIR}/zutil.c
    ${TARNWELL_ZLIB_DIR}/adler32.c
    ${PROJECT_SOURCE_DIR}/src/payload/format/InflateCrc32.c)
target_include_directories(tw_inflate SYSTEM PUBLIC ${TARNWELL_ZLIB_DIR})
target_compile_definitions(tw_inflate PUBLIC Z_PREFIX)
# The one name that the prefix leaves as it is.
target_compile_definitions(tw_inflate PRIVATE z_errmsg=tw_inflate_errmsg)
target_link_libraries(tw_inflate PRIVATE tw_libdeflate)

foreach(library tw_libdeflate tw_inflate)
    target_compile_options(${library} PRIVATE -w -fno-asynchronous-unwind-tables -fno-unwind-tables)
endforeach()
# inflate's inner loop decodes every entry of more than 1 MiB; built for speed it takes a fifth less
# time for a few hundred bytes.
set_source_files_properties(${TARNWELL_ZLIB_DIR}/inffast.c PROPERTIES COMPILE_OPTIONS -O2)

# The LZMA SDK's decoder and x86 filter for the stub, without unwind tables as the others; its
# encoder for the Windows packer.
tarnwell_debian_source(lzma C/LzmaDec.h TARNWELL_LZMA_DIR)
include(${CMAKE_CURRENT_LIST_DIR}/LzmaSdk.cmake)
target_compile_options(tw_lzma_dec PRIVATE -fno-asynchronous-unwind-tables -fno-unwind-tables)
