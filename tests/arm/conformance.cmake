# Solves the same challenges with the build machine's velk and module and with
# the Arm velk and module (under the emulator when one is given), and fails
# unless both end the same way and, for a solve that runs to its end, give the
# same reports, error and memory figures. Fuel and signature come from
# per-block charges fixed when each module is compiled, so they may differ
# between architectures: they are listed side by side, with whether they
# differ, in the output and in WORK_DIR/figures.txt.
#
#   cmake -DNATIVE_VELK=... -DNATIVE_MODULE=... -DTARGET_VELK=... -DTARGET_MODULE=...
#         [-DEMULATOR="qemu-aarch64"] -DEXAMPLE=examples/small.json
#         -DWORK_DIR=... -P conformance.cmake
cmake_minimum_required(VERSION 3.21)
foreach(var NATIVE_VELK NATIVE_MODULE TARGET_VELK TARGET_MODULE EXAMPLE WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "conformance: ${var} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")

# Seeded generation when velk offers it; otherwise challenge files written here.
execute_process(COMMAND ${NATIVE_VELK} solve --help OUTPUT_VARIABLE solve_help
                ERROR_QUIET RESULT_VARIABLE status)
if(status EQUAL 0 AND solve_help MATCHES "--seed" AND solve_help MATCHES "--track")
  set(seeded TRUE)
else()
  set(seeded FALSE)
endif()

# A random 3-SAT instance in the JSON challenge form, drawn from a
# Park-Miller stream: NUM_VARIABLES variables, RATIO_PERMILLE clauses per
# thousand variables, three distinct variables per clause.
function(write_challenge path state num_variables ratio_permille)
  math(EXPR num_clauses "${num_variables} * ${ratio_permille} / 1000")
  set(clauses "")
  foreach(c RANGE 1 ${num_clauses})
    set(clause "")
    set(used ";")
    while(TRUE)
      math(EXPR state "(${state} * 48271) % 2147483647")
      math(EXPR variable "${state} % ${num_variables} + 1")
      if(used MATCHES ";${variable};")
        continue()
      endif()
      string(APPEND used "${variable};")
      math(EXPR state "(${state} * 48271) % 2147483647")
      math(EXPR sign "${state} % 2")
      if(sign)
        set(variable -${variable})
      endif()
      list(APPEND clause ${variable})
      list(LENGTH clause length)
      if(length EQUAL 3)
        break()
      endif()
    endwhile()
    list(JOIN clause ", " clause)
    list(APPEND clauses "[${clause}]")
  endforeach()
  list(JOIN clauses ",\n  " clauses)
  string(REPEAT "0" 56 seed_tail)
  math(EXPR seed_head "${state} % 256" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${seed_head}" 2 -1 seed_head)
  string(LENGTH "${seed_head}" length)
  if(length EQUAL 1)
    set(seed_head "0${seed_head}")
  endif()
  file(WRITE ${path} "{\"seed\": \"${seed_head}${seed_head}${seed_head}${seed_head}${seed_tail}\", "
                     "\"num_variables\": ${num_variables}, \"clauses\": [\n  ${clauses}\n]}\n")
endfunction()

# The instances: name, seed (64 hex digits), num_variables, clause_ratio_permille.
# With seeded generation, "unsolved" runs to the end of its flip budget.
set(z 000000000000000000000000000000000000000000000000000000000000000)
set(instances
  "under|6a09e667f3bcc908b67ae8584caa73b23c6ef372fe94f82ba54ff53a5f1d36f1|60|3000"
  "threshold|${z}1|150|4267"
  "unsolved|510e527fade682d19b05688c2b3e6c1f1f83d9abfb41bd6b5be0cd19137e2179|150|4267"
  "wide|428a2f98d728ae227137449123ef65cdb5c0fbcfec4d3b2fe9b5dba58189dbbc|400|4100"
  "large|${z}2|2000|4200")

# Cases: name, instance ("example" for the bundled example), extra arguments
# separated by '~', and the ending: "solve" (the call returns), "exhausted"
# (the budget runs out) or "refused" (velk refuses the input before a module
# runs: the same status and message on both).
set(cases
  "example|example||solve"
  "under|under||solve"
  "threshold|threshold||solve"
  "unsolved|unsolved||solve"
  "wide|wide||solve"
  "large|large||solve"
  "hyperparameters|threshold|--hyperparameters~{\"walk\": [0.5, {\"k\": null}], \"walk\": true}|solve"
  "unreadable_hyperparameters|under|--hyperparameters~[1, 2]|refused"
  "exhausted_at_first_commit|threshold|--fuel~40|exhausted"
  "exhausted_mid_search|unsolved|--fuel~1000000|exhausted")
# Cases that name no budget run with one that no case exhausts.
set(ample_fuel 1000000000000)

# How a run ended: "exhausted" (exit status 87 after the signature line, or a
# JSON outcome whose status says so), "json" (a JSON outcome), or "other".
# Sets <prefix>_ending and, when exhausted, <prefix>_signature.
function(classify prefix output status)
  set(ending other)
  set(signature "")
  if(status EQUAL 87 AND output MATCHES "\nRuntime signature: ([0-9]+)\n$")
    set(ending exhausted)
    set(signature ${CMAKE_MATCH_1})
  else()
    string(JSON reports ERROR_VARIABLE json_error GET "${output}" reports)
    if(NOT json_error)
      set(ending json)
      string(JSON outcome ERROR_VARIABLE json_error GET "${output}" status)
      if(NOT json_error AND outcome STREQUAL "fuel_exhausted")
        set(ending exhausted)
        string(JSON signature GET "${output}" runtime_signature)
      endif()
    endif()
  endif()
  set(${prefix}_ending ${ending} PARENT_SCOPE)
  set(${prefix}_signature ${signature} PARENT_SCOPE)
endfunction()

set(figures "")
set(written "")
set(failures 0)
set(differing 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 instance)
  list(GET fields 2 extra)
  list(GET fields 3 expected)
  string(REPLACE "~" ";" extra "${extra}")
  if(NOT "--fuel" IN_LIST extra)
    list(APPEND extra --fuel ${ample_fuel})
  endif()
  list(FIND extra --fuel budget_index)
  math(EXPR budget_index "${budget_index} + 1")
  list(GET extra ${budget_index} budget)

  if(instance STREQUAL "example")
    set(input --challenge ${EXAMPLE})
  else()
    foreach(entry IN LISTS instances)
      string(REPLACE "|" ";" parts "${entry}")
      list(GET parts 0 instance_name)
      if(instance_name STREQUAL instance)
        list(GET parts 1 seed)
        list(GET parts 2 num_variables)
        list(GET parts 3 ratio)
      endif()
    endforeach()
    if(seeded)
      set(input --seed ${seed} --track num_variables=${num_variables},clause_ratio_permille=${ratio})
    else()
      string(SUBSTRING "${seed}" 57 7 state)
      math(EXPR state "0x${state} % 2147483646 + 1")
      set(path ${WORK_DIR}/${instance}.json)
      if(NOT instance IN_LIST written)
        write_challenge(${path} ${state} ${num_variables} ${ratio})
        list(APPEND written ${instance})
      endif()
      set(input --challenge ${path})
    endif()
  endif()

  foreach(side native target)
    if(side STREQUAL "native")
      set(command ${NATIVE_VELK} solve ${input} --module ${NATIVE_MODULE} --json ${extra})
    else()
      set(command ${EMULATOR} ${TARGET_VELK} solve ${input} --module ${TARGET_MODULE} --json ${extra})
    endif()
    execute_process(COMMAND ${command} OUTPUT_VARIABLE out_${side} ERROR_VARIABLE err_${side}
                    RESULT_VARIABLE status_${side})
    file(WRITE ${WORK_DIR}/${name}.${side}.json "${out_${side}}")
    classify(${side} "${out_${side}}" "${status_${side}}")
  endforeach()

  # Both end the same way, and as the case expects.
  if(expected STREQUAL "solve")
    set(wanted json)
  elseif(expected STREQUAL "refused")
    set(wanted other)
  else()
    set(wanted exhausted)
  endif()
  if(NOT status_native STREQUAL status_target OR NOT native_ending STREQUAL wanted OR
     NOT target_ending STREQUAL wanted)
    message(SEND_ERROR "${name}: expected to end as '${wanted}'; native ended as '${native_ending}' "
                       "(exit status ${status_native}), arm as '${target_ending}' (exit status "
                       "${status_target})\nnative output:\n${out_native}${err_native}\n"
                       "arm output:\n${out_target}${err_target}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()

  if(wanted STREQUAL "other")
    if(NOT err_native STREQUAL err_target)
      message(SEND_ERROR "${name}: the refusals differ:\n  native ${err_native}\n  arm    ${err_target}")
      math(EXPR failures "${failures} + 1")
    endif()
    string(APPEND figures "${name}: refused on both (exit status ${status_native})\n")
    continue()
  endif()
  if(wanted STREQUAL "exhausted")
    # Where the budget runs out depends on each architecture's charges, so
    # only the ending is compared.
    string(APPEND figures "${name}: exhausted on both (exit status ${status_native}); "
                          "signature ${native_signature} / ${target_signature}\n")
    continue()
  endif()

  # Same reports, error, memory figures and (when velk gives one) status.
  foreach(side native target)
    foreach(field reports error total_memory_usage curr_memory_usage max_memory_usage
                  fuel_remaining runtime_signature status)
      string(JSON ${field}_${side} ERROR_VARIABLE json_error GET "${out_${side}}" ${field})
      if(json_error)
        set(${field}_${side} "(absent)")
      endif()
    endforeach()
  endforeach()
  foreach(field reports error total_memory_usage curr_memory_usage max_memory_usage status)
    if(NOT "${${field}_native}" STREQUAL "${${field}_target}")
      message(SEND_ERROR "${name}: ${field} differs:\n  native ${${field}_native}\n  arm    ${${field}_target}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  string(JSON report_count LENGTH "${out_native}" reports)
  if(fuel_remaining_native STREQUAL fuel_remaining_target AND
     runtime_signature_native STREQUAL runtime_signature_target)
    set(verdict "same")
  else()
    set(verdict "differ")
    math(EXPR differing "${differing} + 1")
  endif()
  math(EXPR used_native "${budget} - ${fuel_remaining_native}")
  math(EXPR used_target "${budget} - ${fuel_remaining_target}")
  string(APPEND figures "${name}: ${report_count} reports; fuel used ${used_native} / "
                        "${used_target}; signature ${runtime_signature_native} / "
                        "${runtime_signature_target}: ${verdict}\n")
endforeach()

if(seeded)
  set(form "seeded generation (--seed, --track)")
else()
  set(form "challenge files written by this test")
endif()
string(PREPEND figures "instances: ${form}; figures native / arm\n")
string(APPEND figures "fuel and signature differ between the architectures in ${differing} "
                      "of the solves that ran to their end\n")
file(WRITE ${WORK_DIR}/figures.txt "${figures}")
message("${figures}")
if(failures)
  message(FATAL_ERROR "conformance: ${failures} mismatch(es); outputs in ${WORK_DIR}")
endif()
