# The dynamic symbol table of a module as the CMake-script checks read it
# (include()d by them; nm is llvm-nm or binutils nm).

# velk_require_variables(<script> <variable>...): fails unless each variable
# was given (-D<variable>=...).
function(velk_require_variables script)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${script}: ${var} is not set")
    endif()
  endforeach()
endfunction()

# velk_nm_lines(<out> <nm> <module> <option>...): the lines of
# `nm -D <option>... <module>`; a failure of nm fails the check.
function(velk_nm_lines out nm module)
  execute_process(COMMAND ${nm} -D ${ARGN} ${module}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${nm} failed on ${module}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# velk_dynamic_symbol_names(<out> <nm> <module> <option>...): the names only,
# without address, type letter and version.
function(velk_dynamic_symbol_names out nm module)
  velk_nm_lines(lines ${nm} ${module} ${ARGN})
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^@ ]+)")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
