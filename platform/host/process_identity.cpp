/*
 * Reads /proc/<pid>/stat to pair a process id with its start time, so a process counts as running
 * only while that id still has the same start. A zombie or dead state counts as ended.
 */
#include "platform/host/process_identity.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct ProcessState {
    char State = 0;
    uint64_t Started = 0;
};

// From /proc/<pid>/stat: the state (field 3) and the start time (field 22).
std::optional<ProcessState> StateOf(int pid)
{
    // For a process that is gone the text stays empty, no ')' is found, and nothing is returned.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto nameEnd = text.rfind(')'); // the name may hold spaces and brackets
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(nameEnd + 1));
    ProcessState state;
    std::string skipped;
    if (!(fields >> state.State))
        return std::nullopt;
    // After the name the stream starts at field 3, so fields 4 to 21 are skipped to land on field
    // 22.
    for (int field = 4; field < 22; ++field)
        fields >> skipped;
    if (!(fields >> state.Started))
        return std::nullopt;
    return state;
}

} // namespace

ProcessIdentity CurrentProcessIdentity()
{
    const int pid = static_cast<int>(getpid());
    const auto state = StateOf(pid);
    return {pid, state ? state->Started : 0};
}

bool ProcessRuns(const ProcessIdentity& process)
{
    if (process.Pid <= 0)
        return false;
    const auto state = StateOf(process.Pid);
    return state && state->State != 'Z' && state->State != 'X' && state->Started == process.Started;
}
