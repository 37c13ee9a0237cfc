// The processes of a test module: a copy of the module that only this test
// maps, and the processes anywhere on the machine that map it, so that a
// test can tell that none outlived velk.
#pragma once

#include <dirent.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/run_velk.h"

namespace velk::testing {

// The module `name` of VELK_HOSTILE_MODULES, copied into `scratch`: a path
// of this test's own, so that the processes that map it are this test's
// (tests run side by side).
inline std::string module_copy(const ScratchDirectory &scratch, const char *name) {
    std::string copy = scratch.file(std::string(name) + ".so");
    std::filesystem::copy_file(std::string(VELK_HOSTILE_MODULES) + "/" + name + ".so", copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// Processes anywhere on the machine that run code of the module at `path`
// (an escaped child keeps the module mapped).
inline std::vector<pid_t> processes_mapping(const std::string &path) {
    std::vector<pid_t> found;
    DIR *proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent *entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream maps("/proc/" + std::string(entry->d_name) + "/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find(path) != std::string::npos) {
                found.push_back(pid);
                break;
            }
    }
    closedir(proc);
    return found;
}

// After velk has ended, no process of the module is left; any found is
// killed so that one failure does not leave the machine loaded.
inline void expect_no_survivors(const std::string &path) {
    std::vector<pid_t> left = processes_mapping(path);
    for (pid_t pid : left) kill(pid, SIGKILL);
    EXPECT_EQ(left, std::vector<pid_t>{}) << "processes of " << path << " outlived velk";
}

}  // namespace velk::testing
