#pragma once
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// What the kernel tells of a process in /proc/<pid>/stat.

// The fields after the process's name, its state first; none when it is gone.
inline std::vector<std::string> StatFields(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto nameEnd = text.rfind(')');
    std::vector<std::string> fields;
    if (nameEnd == std::string::npos)
        return fields;
    std::istringstream words(text.substr(nameEnd + 1));
    for (std::string word; words >> word;)
        fields.push_back(word);
    return fields;
}

// R running, S asleep, T stopped, ...; '?' when it is gone.
inline char StateOf(int pid)
{
    const auto fields = StatFields(pid);
    return fields.empty() || fields[0].empty() ? '?' : fields[0][0];
}

// The processor time that Pid has used so far, in clock ticks.
inline long CpuTicks(int pid)
{
    constexpr size_t UserTime = 11; // then the system time
    const auto fields = StatFields(pid);
    return fields.size() > UserTime + 1 ? std::stol(fields[UserTime]) + std::stol(fields[UserTime + 1]) : 0;
}
