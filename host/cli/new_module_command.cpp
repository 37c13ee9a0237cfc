/*
 * Registers the new-module subcommand and, when it is chosen, writes a module project into a
 * folder. Parsing fills a shared options struct; the returned action turns it into a name and a
 * language, hands both to write_module_scaffold and then reports what was written. Registration
 * itself writes nothing.
 */
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "host/formats/escaped_text.h"
#include "host/formats/output_file.h"
#include "module_scaffold.h"

namespace velk::cli {

namespace {

struct NewModuleOptions {
    std::string folder;
    // Stays empty when --name is not given; the action then derives the name from the folder.
    std::optional<std::string> name;
    std::string language = "c++";
};

}  // namespace

Command add_new_module_command(CLI::App &app) {
    auto *command = app.add_subcommand(
        "new-module", "Write a new module project, built metered with velk's module kit");
    command->footer(R"(
Writes into DIR (new, or an empty folder) a CMake project of its own:
CMakeLists.txt (find_package(velk) and velk_add_module), the solver
(NAME.c or NAME.cpp: a WalkSAT local search drawing from the challenge
seed's random stream, reading the hyperparameters noise and max_flips), its
help text, a test that solves through velk, and a README with the commands
that build, check and measure it. NAME (default: DIR's last name) must be a
C identifier. The project builds with clang 14 against an installed velk
(cmake --install).

Examples:
  velk new-module walk --language c
  cmake -S walk -B walk/build -DCMAKE_PREFIX_PATH=PREFIX -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build walk/build && ctest --test-dir walk/build)");
    // CLI11 keeps references to these fields and fills them after this function has returned, so
    // they cannot be locals. The action copies the shared_ptr and thereby keeps the struct alive
    // until it runs.
    auto options = std::make_shared<NewModuleOptions>();
    command->add_option("DIR", options->folder, "Folder to write the project into")->required();
    command->add_option("--name", options->name, "The module's name (default: DIR's last name)")
        ->type_name("NAME");
    command->add_option("--language", options->language, "Language of the solver source: c or c++")
        ->type_name("c|c++")
        ->check(CLI::IsMember({"c", "c++"}).description(""))
        ->capture_default_str();
    return Command{command, [options] {
                       std::string name = options->name.value_or(folder_name(options->folder));
                       // The IsMember check lets only "c" and "c++" through, so whatever is not
                       // "c" here means C++.
                       ModuleLanguage language =
                           options->language == "c" ? ModuleLanguage::C : ModuleLanguage::Cxx;
                       write_module_scaffold(options->folder, name, language);
                       // Reached only if the scaffold call did not throw, so the message is not
                       // printed for a failed write.
                       host::write_standard_output("wrote the module project " + name + " into " +
                                                   host::escaped(options->folder) + "\n");
                       return ExitStatus::Unknown;
                   }};
}

}  // namespace velk::cli
