# Fails unless the two modules define the same dynamic symbols with the same
# symbol types (functions stay functions, initialised data stays initialised
# data, zero-initialised data stays in .bss), and data symbols the same sizes,
# whatever their architectures.
#   cmake -DNM=llvm-nm -DREFERENCE=native/sat_maximize.so -DMODULE=arm/sat_maximize.so -P symbols.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../harness/module_symbols.cmake)
velk_require_variables(symbols NM REFERENCE MODULE)

function(defined_symbols module out)
  velk_nm_lines(lines ${NM} ${module} --defined-only --print-size)
  set(symbols "")
  foreach(line IN LISTS lines)
    # address, size (absent for some symbols), type letter, name[@version]
    if(line MATCHES "^[0-9a-fA-F]+ +([0-9a-fA-F]+ +)?([A-Za-z]) +([^@ ]+)")
      set(entry "${CMAKE_MATCH_3} ${CMAKE_MATCH_2}")
      string(STRIP "${CMAKE_MATCH_1}" size)
      if(CMAKE_MATCH_2 MATCHES "^[BbDdRrVv]$")
        math(EXPR size "0x0${size}")
        string(APPEND entry " ${size} bytes")
      endif()
      list(APPEND symbols "${entry}")
    endif()
  endforeach()
  list(SORT symbols)
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

defined_symbols(${REFERENCE} reference)
defined_symbols(${MODULE} module)
list(JOIN reference "\n  " reference_text)
list(JOIN module "\n  " module_text)
if(NOT reference STREQUAL module)
  message(FATAL_ERROR "the modules' exports differ:\n${REFERENCE}:\n  ${reference_text}\n"
                      "${MODULE}:\n  ${module_text}")
endif()
message("same exports (name and type):\n  ${module_text}")
