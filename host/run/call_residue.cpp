#include "host/run/call_residue.h"

#include <dirent.h>

#include <fstream>
#include <string>

namespace velk::host {

namespace {

// The tasks (threads) of this process, by their /proc/self/task entries;
// calls `visit` with each task's identifier. False when the folder cannot
// be read.
template <class Visit>
bool for_each_task(Visit visit) {
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return false;
    while (dirent *entry = readdir(tasks))
        if (entry->d_name[0] != '.') visit(std::string(entry->d_name));
    closedir(tasks);
    return true;
}

}  // namespace

std::optional<uint64_t> threads_now() {
    uint64_t count = 0;
    if (!for_each_task([&count](const std::string &) { ++count; })) return std::nullopt;
    return count;
}

std::optional<uint64_t> child_processes_now() {
    // Each task lists the children it forked; a child whose forking thread
    // has ended is listed under the thread group's leader.
    uint64_t count = 0;
    bool read = for_each_task([&count](const std::string &task) {
        std::ifstream children("/proc/self/task/" + task + "/children");
        for (std::string pid; children >> pid;) ++count;
    });
    if (!read) return std::nullopt;
    return count;
}

}  // namespace velk::host
