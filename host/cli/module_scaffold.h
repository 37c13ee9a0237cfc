// The project that `velk new-module` writes: a module of its own built with
// the installed module kit, its solver, its test and its README.
#pragma once

#include <string>
#include <vector>

namespace velk::cli {

enum class ModuleLanguage { C, Cxx };

// One file of the project: its name inside the project folder, its text.
struct ScaffoldFile {
    std::string name;
    std::string text;
};

// The project's files for the module `name` (a C identifier) in `language`,
// whose folder is named `folder` (the commands of its README use it).
std::vector<ScaffoldFile> module_scaffold(const std::string &name, ModuleLanguage language,
                                          const std::string &folder);

// The last name of the folder `folder` ("walk" for "walk/", "../x/walk").
std::string folder_name(const std::string &folder);

// Whether `name` can name a module: a C identifier (a letter or underscore,
// then letters, digits and underscores).
bool is_module_name(const std::string &name);

// Writes the project into `folder`, which must not exist or be an empty
// folder; its parent folders are made as needed. Throws InputError naming
// `folder` or `name` when either is unfit, OutputError when a file cannot
// be written.
void write_module_scaffold(const std::string &folder, const std::string &name,
                           ModuleLanguage language);

}  // namespace velk::cli
