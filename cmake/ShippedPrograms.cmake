# The shipped programs (the installer stub and the two uninstallers) take their C++ runtime from the
# toolchain's win32 thread model. Both models are the same compiler release with the same ABI apart
# from threads, and nothing the shipped programs are made of refers to a thread function.
find_program(TARNWELL_SHIPPED_RUNTIME_CXX ${TARNWELL_SHIPPED_RUNTIME_COMPILER})
if(NOT TARNWELL_SHIPPED_RUNTIME_CXX)
    message(FATAL_ERROR "${TARNWELL_SHIPPED_RUNTIME_COMPILER} was not found: the shipped programs link its "
        "runtime (scripts/setup installs it with g++-mingw-w64-i686).")
endif()
# The compiler's release as major.minor.patch: -dumpfullversion gives the thread model in place of
# the minor and patch numbers ("12-win32").
function(tarnwell_compiler_release compiler out)
    execute_process(COMMAND ${compiler} -dM -E -x c++ /dev/null
        OUTPUT_VARIABLE macros COMMAND_ERROR_IS_FATAL ANY)
    set(release)
    foreach(part __GNUC__ __GNUC_MINOR__ __GNUC_PATCHLEVEL__)
        string(REGEX MATCH "#define ${part} ([0-9]+)" ignored "${macros}")
        list(APPEND release "${CMAKE_MATCH_1}")
    endforeach()
    list(JOIN release . release)
    set(${out} ${release} PARENT_SCOPE)
endfunction()
tarnwell_compiler_release(${CMAKE_CXX_COMPILER} compilerRelease)
tarnwell_compiler_release(${TARNWELL_SHIPPED_RUNTIME_CXX} shippedRuntimeRelease)
execute_process(COMMAND ${TARNWELL_SHIPPED_RUNTIME_CXX} -print-file-name=libstdc++.a
    OUTPUT_VARIABLE shippedLibstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${TARNWELL_SHIPPED_RUNTIME_CXX} -print-libgcc-file-name
    OUTPUT_VARIABLE shippedLibgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(TARNWELL_SHIPPED_RUNTIME_DIR ${shippedLibstdcxx} DIRECTORY)
get_filename_component(shippedLibgccDir ${shippedLibgcc} DIRECTORY)
if(NOT shippedRuntimeRelease STREQUAL compilerRelease OR NOT IS_ABSOLUTE "${shippedLibstdcxx}"
        OR NOT shippedLibgccDir STREQUAL TARNWELL_SHIPPED_RUNTIME_DIR)
    message(FATAL_ERROR "${TARNWELL_SHIPPED_RUNTIME_CXX} (${shippedRuntimeRelease}) has no libstdc++ and "
        "libgcc of ${CMAKE_CXX_COMPILER} (${compilerRelease}) in one folder.")
endif()
message(STATUS "The shipped programs' C++ runtime: ${TARNWELL_SHIPPED_RUNTIME_DIR}")

# The shipped programs are optimised across all their code when they are linked. The libraries they
# are made of carry both the optimiser's intermediate code and ordinary code; everything else,
# the tests above all, links the ordinary code.
add_link_options($<$<NOT:$<BOOL:$<TARGET_PROPERTY:TARNWELL_SHIPPED>>>:-fno-lto>)

# Adds the libraries that target links, directly or through others, to the list named out.
function(tarnwell_linked_libraries target out)
    set(found ${${out}})
    get_target_property(libraries ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(library IN LISTS libraries interface)
        if(TARGET ${library} AND NOT library IN_LIST found)
            get_target_property(imported ${library} IMPORTED)
            if(NOT imported)
                list(APPEND found ${library})
                tarnwell_linked_libraries(${library} found)
            endif()
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# tarnwell_shipped_executable(target): an executable that goes out in an installer.
function(tarnwell_shipped_executable target)
    set_target_properties(${target} PROPERTIES TARNWELL_SHIPPED ON)
    target_compile_options(${target} PRIVATE -flto)
    target_link_options(${target} PRIVATE -flto -flto-partition=one)
    # Ahead of the compiler's own folders, so that -lstdc++, -lgcc and -lgcc_eh find these.
    target_link_directories(${target} BEFORE PRIVATE ${TARNWELL_SHIPPED_RUNTIME_DIR})
    set(libraries)
    tarnwell_linked_libraries(${target} libraries)
    foreach(library IN LISTS libraries)
        get_target_property(type ${library} TYPE)
        get_target_property(done ${library} TARNWELL_LTO)
        if(type STREQUAL "STATIC_LIBRARY" AND NOT done)
            set_target_properties(${library} PROPERTIES TARNWELL_LTO ON)
            target_compile_options(${library} PRIVATE -flto -ffat-lto-objects)
        endif()
    endforeach()
endfunction()
