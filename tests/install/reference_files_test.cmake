# Installs BUILD_DIR into WORK_DIR and finds the manual pages where man looks
# and the completions where each shell looks.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P reference_files_test.cmake
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()
foreach(file share/man/man1/velk.1 share/man/man1/velk-batch.1
             share/bash-completion/completions/velk share/zsh/vendor-completions/_velk
             share/fish/vendor_completions.d/velk.fish)
  if(NOT EXISTS ${WORK_DIR}/${file})
    message(FATAL_ERROR "cmake --install left out ${file}")
  endif()
endforeach()
find_program(MAN man)
if(MAN)
  execute_process(COMMAND ${MAN} -M ${WORK_DIR}/share/man -w velk-batch
                  RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE page)
  if(NOT status EQUAL 0 OR NOT page MATCHES "velk-batch.1")
    message(FATAL_ERROR "man -w velk-batch does not find the installed page: ${page}")
  endif()
endif()
