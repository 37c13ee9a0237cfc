# Installs BUILD_DIR into WORK_DIR/prefix, builds the consumer project against
# it and runs its two programs.
#   cmake -DBUILD_DIR=... -DCONSUMER_SOURCE=... -DWORK_DIR=... -DGENERATOR=...
#         -DC_COMPILER=... -DCXX_COMPILER=... -DEXAMPLE=examples/small.json
#         -P consumer_test.cmake
cmake_minimum_required(VERSION 3.21)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# The drawing of charts is velk's own: nothing a consumer finds or links
# names cairo or fontconfig.
file(GLOB package_files ${prefix}/lib*/cmake/velk/*.cmake)
foreach(package_file ${package_files})
  file(READ ${package_file} text)
  if(text MATCHES "cairo|fontconfig")
    message(FATAL_ERROR "${package_file} names cairo or fontconfig: a consumer of velk::host "
                        "would need them")
  endif()
endforeach()
run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

run(${WORK_DIR}/build/solve_example ${EXAMPLE})
message(STATUS "${output}")
if(NOT output MATCHES "satisfied: every clause of ")
  message(FATAL_ERROR "solve_example did not report a satisfying assignment")
endif()
if(NOT output MATCHES "isolated: satisfied, fuel used [0-9]+")
  message(FATAL_ERROR "solve_example's solve in a child process did not end satisfied")
endif()
run(${WORK_DIR}/build/boundary_only)
message(STATUS "${output}")
