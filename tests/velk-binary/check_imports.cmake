# Fails when MODULE imports an allocation function of the C or C++ runtime:
# all of its heap memory must come through the host's allocation entry points
# (REQUIRED, which it must import), where the memory figures count it.
#   cmake -DNM=nm -DMODULE=sat_maximize.so "-DREQUIRED=velk_alloc;velk_dealloc" -P check_imports.cmake
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../harness/module_symbols.cmake)
velk_require_variables(check_imports NM MODULE REQUIRED)
velk_dynamic_symbol_names(imports ${NM} ${MODULE} --undefined-only)

# malloc and its kin, and every operator new and delete (_Znw*, _Zna*,
# _Zdl*, _Zda*, sized, aligned and nothrow forms alike).
set(runtime_allocation
    "^(malloc|calloc|realloc|reallocarray|free|aligned_alloc|posix_memalign|memalign|valloc|pvalloc|strdup|strndup|_Zn[wa].*|_Zd[la].*)$")
set(offending ${imports})
list(FILTER offending INCLUDE REGEX "${runtime_allocation}")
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
