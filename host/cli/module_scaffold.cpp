/*
 * Builds a new module project from the compiled-in templates and writes it to disk.
 * write_module_scaffold is the entry point: it checks the name, then the folder, and only then
 * creates anything. The texts come from module_scaffold, which touches no file and fills the
 * markers from one list of values.
 */
#include "module_scaffold.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/output_file.h"
#include "module_templates.h"

namespace velk::cli {

namespace {

// `text` with every @KEY@ of `values` replaced.
std::string filled(std::string_view text,
                   const std::vector<std::pair<std::string, std::string>> &values) {
    // Each key gets a pass over the whole text, so a value holding the marker of a later key would
    // be filled in turn. The order of the values therefore matters.
    std::string result(text);
    for (const auto &[key, value] : values) {
        std::string marker = "@" + key + "@";
        // The search resumes after the inserted value, so a value that contains its own marker
        // cannot loop forever.
        for (size_t at = result.find(marker); at != std::string::npos;
             at = result.find(marker, at + value.size()))
            result.replace(at, marker.size(), value);
    }
    return result;
}

// Why `name` cannot name the project's targets (NAME and NAME_unmetered),
// or nothing: CMake's and CTest's own targets, and the kit's.
std::string_view target_clash(std::string_view name) {
    // Compared whole and by case: test is refused, test2 and Test are not.
    static constexpr std::string_view kReserved[] = {"all",           "clean",
                                                     "help",          "install",
                                                     "package",       "package_source",
                                                     "test",          "edit_cache",
                                                     "rebuild_cache", "list_install_components",
                                                     "preinstall",    "install_strip",
                                                     "install_local"};
    for (std::string_view reserved : kReserved)
        if (name == reserved) return "is one of CMake's own targets";
    // substr stops at the end of a short name, so a name such as Con is compared as it is and
    // passes, while NightlyRun is refused.
    for (std::string_view prefix : {"Continuous", "Experimental", "Nightly"})
        if (name.substr(0, prefix.size()) == prefix) return "is one of CTest's own targets";
    if (name.substr(0, 5) == "velk_") return "starts with velk_, which names the kit's targets";
    return {};
}

}  // namespace

std::string folder_name(const std::string &folder) {
    std::error_code error;
    // Works on the text of the path, so the folder need not exist yet. Being absolute lets "."
    // give the current folder's name.
    std::filesystem::path whole = std::filesystem::absolute(folder, error).lexically_normal();
    // A trailing slash leaves an empty last part: /home/walk/ becomes /home/walk, whose last name
    // is walk.
    if (!whole.has_filename()) whole = whole.parent_path();
    return whole.filename().string();
}

// Spells out the ASCII ranges, so the answer does not depend on the locale. _walk2 passes; 2walk
// and the empty name do not. With no dot, slash or @ possible, the name can go into file names and
// templates as it is.
bool is_module_name(const std::string &name) {
    auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

std::vector<ScaffoldFile> module_scaffold(const std::string &name, ModuleLanguage language,
                                          const std::string &folder) {
    bool c = language == ModuleLanguage::C;
    std::string source = name + (c ? ".c" : ".cpp");
    // DIR stays last: a folder name may contain any marker, and no later pass is left to replace
    // it.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"NAME", name},
        {"SOURCE", source},
        {"LANGUAGE", c ? "C" : "CXX"},
        {"LANGUAGE_NAME", c ? "C" : "C++"},
        {"LANGUAGE_WORD", c ? "c" : "c++"},
        {"DIR", folder},
    };
    return {
        {"CMakeLists.txt", filled(kModuleCMakeListsTemplate, values)},
        {source, filled(c ? kModuleSolverCTemplate : kModuleSolverCxxTemplate, values)},
        {"README.md", filled(kModuleReadmeTemplate, values)},
    };
}

void write_module_scaffold(const std::string &folder, const std::string &name,
                           ModuleLanguage language) {
    namespace fs = std::filesystem;
    // Comes before the clash check, whose message can then quote the name without escaping it.
    if (!is_module_name(name))
        throw host::InputError("the module name '" + host::escaped(name) +
                               "' is not a C identifier (a letter or _, then letters, digits "
                               "and _).");
    if (std::string_view clash = target_clash(name); !clash.empty())
        throw host::InputError("the module name '" + name + "' " + std::string(clash) +
                               ": choose another.");
    std::error_code error;
    fs::file_status status = fs::status(folder, error);
    // The order of the tests matters: a missing folder ends them at once, and error is read after
    // is_empty has set it, so a folder that cannot be listed is refused as well.
    if (fs::exists(status) && (!fs::is_directory(status) || !fs::is_empty(folder, error) || error))
        throw host::InputError("'" + host::escaped(folder) +
                               "' exists and is not an empty folder: new-module writes a new "
                               "project only.");
    // create_directories also returns false for a folder that already exists, so only the error
    // code tells a failure.
    if (!fs::create_directories(folder, error) && error)
        throw host::OutputError("cannot make the folder '" + host::escaped(folder) +
                                "': " + error.message() + ".");
    // The README's commands run from the folder that holds the project.
    for (const ScaffoldFile &file : module_scaffold(name, language, folder_name(folder)))
        host::write_output_file((fs::path(folder) / file.name).string(), file.text);
}

}  // namespace velk::cli
