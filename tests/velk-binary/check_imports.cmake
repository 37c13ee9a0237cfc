# Fails when MODULE imports an allocation function of the C or C++ runtime:
# all of its heap memory must come through the host's allocation entry points
# (REQUIRED, which it must import), where the memory figures count it.
#   cmake -DNM=nm -DMODULE=sat_maximize.so "-DREQUIRED=velk_alloc;velk_dealloc" -P check_imports.cmake
cmake_minimum_required(VERSION 3.20)
foreach(var NM MODULE REQUIRED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_imports: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${NM} -D --undefined-only ${MODULE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(imports "")
foreach(line IN LISTS lines)
  # type letter, name[@version]
  if(line MATCHES "^ *[A-Za-z] +([^@ ]+)")
    list(APPEND imports ${CMAKE_MATCH_1})
  endif()
endforeach()

# malloc and its kin, and every operator new and delete (_Znw*, _Zna*,
# _Zdl*, _Zda*, sized, aligned and nothrow forms alike).
set(runtime_allocation
    "^(malloc|calloc|realloc|reallocarray|free|aligned_alloc|posix_memalign|memalign|valloc|pvalloc|strdup|strndup|_Zn[wa].*|_Zd[la].*)$")
set(offending "")
foreach(name IN LISTS imports)
  if(name MATCHES "${runtime_allocation}")
    list(APPEND offending ${name})
  endif()
endforeach()
if(offending)
  message(FATAL_ERROR "${MODULE} imports runtime allocation functions: ${offending}")
endif()

foreach(name IN LISTS REQUIRED)
  if(NOT name IN_LIST imports)
    message(FATAL_ERROR "${MODULE} does not import ${name}; imports: ${imports}")
  endif()
endforeach()
list(LENGTH imports count)
message("no runtime allocation among the ${count} imports of ${MODULE}")
