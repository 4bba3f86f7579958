# run(command...): runs a command of a test script and stops the test with the command, its exit code
# and what it wrote when it fails; otherwise leaves its standard output in out, without the carriage
# returns that programs under wine write.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${ARGN}\nexit ${code}\n${out}\n${err}")
    endif()
    string(REPLACE "\r" "" out "${out}")
    set(out "${out}" PARENT_SCOPE)
endfunction()
