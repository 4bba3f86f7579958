# Packs one folder with tarnwell-pack on the build machine and with tarnwell-pack.exe under wine, in
# each form, and requires the same bytes; the Windows packer then lists and verifies its own.
#   PACK, WINDOWS_PACK, SOURCE (the folder), WORK, WINE_RUN
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/RunCommand.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# A copy with times of its own: the same times for both packers, whatever the checkout gave.
file(COPY ${SOURCE}/ DESTINATION ${WORK}/source)
# A file of three blocks, so that both packers cut and join blocks too: 64 KiB of letters again and
# again, each copy out of deflate's 32 KiB reach.
string(RANDOM LENGTH 65536 RANDOM_SEED 7 letters)
string(REPEAT "${letters}" 40 large)
file(WRITE ${WORK}/source/docs/large.txt "${large}")
file(GLOB_RECURSE files LIST_DIRECTORIES true ${WORK}/source/*)
execute_process(COMMAND touch -d "2024-05-06 07:08:09.1234567 UTC" ${files} ${WORK}/source COMMAND_ERROR_IS_FATAL ANY)

foreach(form resource append archive)
    run(${PACK} ${WORK}/source -o ${WORK}/linux-${form}.exe --form ${form} --quiet)
    run(${WINE_RUN} ${WINDOWS_PACK} Z:${WORK}/source -o Z:${WORK}/windows-${form}.exe --form ${form} --quiet)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/linux-${form}.exe ${WORK}/windows-${form}.exe
        RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${form} form: tarnwell-pack.exe under wine packed other bytes than tarnwell-pack")
    endif()
    run(${WINE_RUN} ${WINDOWS_PACK} --verify Z:${WORK}/windows-${form}.exe)
    run(${WINE_RUN} ${WINDOWS_PACK} --list Z:${WORK}/windows-${form}.exe)
    if(NOT out MATCHES "2024-05-06 07:08:09  zażółć\\\\gęślą jaźń.txt")
        message(FATAL_ERROR "${form} form: the Windows packer lists\n${out}")
    endif()
endforeach()
# LZMA from the same encoder on both machines at different job counts, with a program (the Windows
# packer itself) through the x86 filter.
file(COPY_FILE ${WINDOWS_PACK} ${WORK}/source/bin/tool.exe)
execute_process(COMMAND touch -d "2024-05-06 07:08:09 UTC" ${WORK}/source/bin/tool.exe COMMAND_ERROR_IS_FATAL ANY)
run(${PACK} ${WORK}/source -o ${WORK}/linux-lzma.exe --method lzma -j 1 --quiet)
run(${WINE_RUN} ${WINDOWS_PACK} Z:${WORK}/source -o Z:${WORK}/windows-lzma.exe --method lzma -j 8 --quiet)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/linux-lzma.exe ${WORK}/windows-lzma.exe
    RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "lzma: tarnwell-pack.exe under wine packed other bytes than tarnwell-pack")
endif()
run(${WINE_RUN} ${WINDOWS_PACK} --verify Z:${WORK}/windows-lzma.exe)
run(${WINE_RUN} ${WINDOWS_PACK} --list Z:${WORK}/windows-lzma.exe)
if(NOT out MATCHES "lzma86 2024-05-06 07:08:09  bin\\\\tool.exe")
    message(FATAL_ERROR "lzma: the Windows packer lists\n${out}")
endif()

# Both packers refuse names that Windows takes for one, which only the build machine's file system
# holds apart, and write nothing.
file(COPY ${SOURCE}/ DESTINATION ${WORK}/clash)
file(WRITE ${WORK}/clash/data/A.txt "upper")
file(WRITE ${WORK}/clash/data/a.txt "lower")
set(clash "error: data\\\\A.txt and data\\\\a.txt: cannot be installed safely: the names differ only in letter case")
foreach(form resource append archive)
    foreach(packer linux windows)
        if(packer STREQUAL linux)
            execute_process(COMMAND ${PACK} ${WORK}/clash -o ${WORK}/clash-${packer}-${form}.exe --form ${form}
                RESULT_VARIABLE code ERROR_VARIABLE err)
        else()
            execute_process(COMMAND ${WINE_RUN} ${WINDOWS_PACK} Z:${WORK}/clash -o Z:${WORK}/clash-${packer}-${form}.exe
                --form ${form} RESULT_VARIABLE code ERROR_VARIABLE err)
        endif()
        if(NOT code EQUAL 1 OR NOT err MATCHES "${clash}" OR EXISTS ${WORK}/clash-${packer}-${form}.exe)
            message(FATAL_ERROR "${form} form: the ${packer} packer took a clash of letter case\nexit ${code}\n${err}")
        endif()
    endforeach()
endforeach()
message(STATUS "the same bytes from both packers, in every form and in LZMA, and the same refusal")
