# Instruments each IR file twice, in separate opt processes, and requires the
# two results (output and status) to be identical.
# Inputs: -DOPT= -DPLUGIN= -DINPUTS=<;-list>
foreach(input IN LISTS INPUTS)
  foreach(round first second)
    execute_process(
      COMMAND ${OPT} -load-pass-plugin ${PLUGIN} -passes=velk-metering,verify -S ${input}
      RESULT_VARIABLE ${round}_status OUTPUT_VARIABLE ${round}_output ERROR_QUIET)
  endforeach()
  if(NOT first_status STREQUAL second_status OR NOT first_output STREQUAL second_output)
    message(FATAL_ERROR "${input}: two runs of the pass produced different results")
  endif()
endforeach()
