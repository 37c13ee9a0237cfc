// The files of kit/templates/, compiled into velk (module_templates.cpp is
// generated from them by host/cli/CMakeLists.txt): the project that
// `velk new-module` writes, with @KEY@ markers that module_scaffold.cpp
// fills in.
#pragma once

#include <string_view>

namespace velk::cli {

extern const std::string_view kModuleCMakeListsTemplate;
extern const std::string_view kModuleSolverCTemplate;
extern const std::string_view kModuleSolverCxxTemplate;
extern const std::string_view kModuleReadmeTemplate;

}  // namespace velk::cli
