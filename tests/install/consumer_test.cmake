# Installs BUILD_DIR into WORK_DIR/prefix, builds the consumer project against
# it and runs its programs, checks the exports of its module, then writes a C
# and a C++ module with the installed velk's new-module, builds them with
# the kit, runs their tests (a solve through velk), check-module on them and
# bench against sat_maximize.so, whose fuel and call-time ratios it checks.
#   cmake -DBUILD_DIR=... -DCONSUMER_SOURCE=... -DWORK_DIR=... -DGENERATOR=...
#         -DC_COMPILER=... -DCXX_COMPILER=... -DEXAMPLE=examples/small.json
#         -DNM=... "-DEXPORTS=<the boundary's symbols>" -P consumer_test.cmake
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

# solve(<argument>...): velk solve, which ends 10 when satisfied, 0 when not.
function(solve)
  execute_process(COMMAND ${velk} solve ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 AND NOT status EQUAL 10)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "velk solve ${command} failed (${status}):\n${output}${errors}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# expect_output(<regex> <what>): fails unless the last output matches.
macro(expect_output regex what)
  if(NOT output MATCHES "${regex}")
    message(FATAL_ERROR "${what}: no match for ${regex} in\n${output}")
  endif()
endmacro()

set(prefix ${WORK_DIR}/prefix)
set(velk ${prefix}/bin/velk)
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

# The module written against the boundary header alone exports exactly the
# boundary's symbols, and runs metered.
include(${CMAKE_CURRENT_LIST_DIR}/../harness/module_symbols.cmake)
set(boundary_module ${WORK_DIR}/build/boundary_module.so)
velk_dynamic_symbol_names(found ${NM} ${boundary_module} --defined-only)
list(SORT found)
set(expected ${EXPORTS})
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "boundary_module exports ${found}, expected ${expected}")
endif()
solve(--module ${boundary_module} ${EXAMPLE})
expect_output("c fuel used +[1-9][0-9]*\n" "boundary_module charged no fuel")
# check-module passes it: it honours the boundary's contract.
run(${velk} check-module ${boundary_module})
expect_output(": 12 passed, 0 failed, 0 skipped\n" "check-module of boundary_module")

# The installed velk finds its modules under lib/velk/, and there a module
# named without a folder.
solve(${EXAMPLE})
expect_output("c module +${prefix}/lib[^/]*/velk/sat_maximize.so\n" "velk's default module")
execute_process(COMMAND ${velk} solve --module sat_maximize_unmetered.so ${EXAMPLE}
                WORKING_DIRECTORY ${WORK_DIR} OUTPUT_VARIABLE output)
expect_output("c module +${prefix}/lib[^/]*/velk/sat_maximize_unmetered.so\n"
              "the module named sat_maximize_unmetered.so")

# A C and a C++ module from new-module, each found with the boundary
# component alone: the host library's dependencies, made unfindable, are
# not looked for.
set(no_host_dependencies -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON)
foreach(language IN ITEMS c c++)
  string(MAKE_C_IDENTIFIER "walk_${language}" name)
  set(project ${WORK_DIR}/${name})
  run(${velk} new-module ${project} --language ${language})
  run(${CMAKE_COMMAND} -S ${project} -B ${project}/build -G ${GENERATOR}
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      -DCMAKE_PREFIX_PATH=${prefix} ${no_host_dependencies})
  run(${CMAKE_COMMAND} --build ${project}/build)
  run(${CMAKE_COMMAND} -E chdir ${project}/build ${CMAKE_CTEST_COMMAND} --output-on-failure)
  set(module ${project}/build/${name}.so)
  run(${velk} check-module ${module})
  expect_output(": 12 passed, 0 failed, 0 skipped\n" "check-module of ${name}")
  # The fifth command of docs/module.md, as written there: the boundary's
  # figures of both modules, with the ratios of fuel, fuel per second and
  # call time. The searches report different assignments, which bench
  # says (status 8).
  execute_process(COMMAND ${velk} bench --module ${module} --against sat_maximize.so
                          --track num_variables=1000,clause_ratio_permille=4000 --seeds 0..4
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 AND NOT status EQUAL 8)
    message(FATAL_ERROR "velk bench of ${name} against sat_maximize.so failed (${status}):\n"
                        "${output}${errors}")
  endif()
  set(figure "[0-9][0-9.e+-]*")
  set(ratio "([0-9][0-9.e+-]*)")
  expect_output("\nmedian +${figure} +${figure} +${ratio} +${figure} +${figure} +${ratio} +"
                "${figure} s +${figure} s +${ratio}\n" "bench of ${name}: the median row")
  foreach(index 1 2 3)
    if(CMAKE_MATCH_${index} MATCHES "^[0.]+$")
      message(FATAL_ERROR "bench of ${name}: a ratio of 0 in\n${output}")
    endif()
  endforeach()
  expect_output("\nsolver +A unknown to velk, B sat_maximize:" "bench of ${name}: the solvers")
  velk_dynamic_symbol_names(found ${NM} ${module} --defined-only)
  list(SORT found)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${name} exports ${found}, expected ${expected}")
  endif()
  # Metered: fuel charged, a signature of its own; the twin charges none.
  set(challenge --track num_variables=200,clause_ratio_permille=4000 --seed 2)
  solve(--module ${module} ${challenge} --json)
  string(JSON fuel GET "${output}" fuel_used)
  string(JSON signature GET "${output}" runtime_signature)
  string(JSON status GET "${output}" status)
  string(JSON reports LENGTH "${output}" reports)
  if(NOT status STREQUAL "satisfied" OR fuel LESS_EQUAL 0 OR reports LESS 2)
    message(FATAL_ERROR "${name}: ${status}, fuel ${fuel}, ${reports} reports")
  endif()
  list(APPEND signatures ${signature})
  list(APPEND solutions "${output}")
  solve(--module ${project}/build/${name}_unmetered.so ${challenge} --json)
  string(JSON twin_fuel GET "${output}" fuel_used)
  if(NOT twin_fuel EQUAL 0)
    message(FATAL_ERROR "${name}_unmetered charged fuel ${twin_fuel}")
  endif()
  # The twin passes check-module too, told it is unmetered.
  run(${velk} check-module ${project}/build/${name}_unmetered.so)
  expect_output(": 10 passed, 0 failed, 2 skipped\n" "check-module of ${name}_unmetered")
  expect_output("skip  metering [^\n]*it is unmetered" "check-module of ${name}_unmetered")
endforeach()
# Link-time optimisation asked for by the project changes nothing: the
# metered code is what the plugin compiled.
set(project ${WORK_DIR}/walk_c)
run(${CMAKE_COMMAND} -S ${project} -B ${project}/build-lto -G ${GENERATOR}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON)
run(${CMAKE_COMMAND} --build ${project}/build-lto)
solve(--module ${project}/build-lto/walk_c.so ${challenge} --json)
string(JSON lto_fuel GET "${output}" fuel_used)
string(JSON lto_signature GET "${output}" runtime_signature)
list(GET solutions 0 c_run)
string(JSON c_fuel GET "${c_run}" fuel_used)
list(GET signatures 0 c_signature)
if(NOT lto_fuel STREQUAL c_fuel OR NOT lto_signature STREQUAL c_signature)
  message(FATAL_ERROR "walk_c built with link-time optimisation charged ${lto_fuel} "
                      "(signature ${lto_signature}), not ${c_fuel} (${c_signature})")
endif()

# The C module draws from the model's streams through the kit's C functions,
# the C++ one through the classes: the same search, the same reports, other
# code and so another signature.
list(GET solutions 1 cxx_run)
string(JSON c_reports GET "${c_run}" reports)
string(JSON cxx_reports GET "${cxx_run}" reports)
list(GET signatures 1 cxx_signature)
if(NOT c_reports STREQUAL cxx_reports OR c_signature STREQUAL cxx_signature)
  message(FATAL_ERROR "the C and C++ modules differ in reports or share a signature:\n"
                      "${c_reports}\n${cxx_reports}")
endif()

# Another compiler than clang 14 stops configuring, saying what is needed.
find_program(gcc NAMES gcc)
if(gcc)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/walk_c -B ${WORK_DIR}/walk_c/build-gcc
                          -G ${GENERATOR} -DCMAKE_C_COMPILER=${gcc} -DCMAKE_PREFIX_PATH=${prefix}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status EQUAL 0)
    message(FATAL_ERROR "a module configured with ${gcc}")
  endif()
  expect_output("velk modules are built with clang 14 .*-DCMAKE_C_COMPILER=clang-14"
                "configuring with ${gcc}")
endif()
