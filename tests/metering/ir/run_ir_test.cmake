# Runs every "; RUN:" line of one IR file through opt with the metering plugin
# and checks the result with FileCheck.
#
#   ; RUN: passes=<pipeline> prefix=<CHECK prefix> [expect=fail]
#
# With expect=fail, opt must fail and its diagnostics are checked instead.
# Inputs: -DOPT= -DPLUGIN= -DFILECHECK= -DINPUT= -DWORK_DIR=
file(STRINGS ${INPUT} run_lines REGEX "^; RUN:")
if(NOT run_lines)
  message(FATAL_ERROR "${INPUT} has no RUN line")
endif()
get_filename_component(stem ${INPUT} NAME_WE)
file(MAKE_DIRECTORY ${WORK_DIR})

set(index 0)
foreach(line IN LISTS run_lines)
  math(EXPR index "${index} + 1")
  if(NOT line MATCHES "passes=([^ ]+) +prefix=([A-Za-z0-9_-]+)")
    message(FATAL_ERROR "malformed RUN line: ${line}")
  endif()
  set(passes ${CMAKE_MATCH_1})
  set(prefix ${CMAKE_MATCH_2})
  string(FIND "${line}" "expect=fail" fail_at)

  execute_process(
    COMMAND ${OPT} -load-pass-plugin ${PLUGIN} -passes=${passes} -S ${INPUT}
    RESULT_VARIABLE status OUTPUT_VARIABLE produced ERROR_VARIABLE diagnostics)
  if(fail_at EQUAL -1)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "RUN ${index} (${prefix}): opt failed:\n${diagnostics}")
    endif()
    set(checked "${produced}")
  else()
    if(status EQUAL 0)
      message(FATAL_ERROR "RUN ${index} (${prefix}): opt succeeded but should fail")
    endif()
    set(checked "${diagnostics}")
  endif()

  set(output_file ${WORK_DIR}/${stem}.${index}.out)
  file(WRITE ${output_file} "${checked}")
  execute_process(
    COMMAND ${FILECHECK} ${INPUT} --check-prefix=${prefix} --input-file=${output_file}
    RESULT_VARIABLE check_status)
  if(NOT check_status EQUAL 0)
    message(FATAL_ERROR "RUN ${index} (${prefix}): FileCheck failed on ${output_file}")
  endif()
endforeach()
