#pragma once
#include <gmock/gmock.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

// Stderr that holds exactly one line with Part, and that line begins with
// the program's name, as every message of the program does.
MATCHER_P(ReportsOnce, part, std::string("holds one message with \"") + part + "\"")
{
    const std::string name = std::string(program_invocation_short_name) + ": ";
    std::istringstream text(arg);
    int messages = 0;
    bool named = true;
    for (std::string line; std::getline(text, line);) {
        if (line.find(part) == std::string::npos)
            continue;
        ++messages;
        named = named && line.rfind(name, 0) == 0;
    }
    *result_listener << "it holds " << messages << (named ? "" : ", not all beginning with the program's name");
    return messages == 1 && named;
}

// Stderr whose only message of the program is one line that holds Part.
MATCHER_P(ReportsOnly, part, std::string("holds only one message, with \"") + part + "\"")
{
    const std::string name = std::string(program_invocation_short_name) + ": ";
    std::istringstream text(arg);
    int messages = 0;
    int withPart = 0;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(name, 0) != 0)
            continue;
        ++messages;
        withPart += line.find(part) != std::string::npos ? 1 : 0;
    }
    *result_listener << "it holds " << messages << " messages, " << withPart << " with it";
    return messages == 1 && withPart == 1;
}

// The lines of Text that the program says, which begin with its name.
inline std::vector<std::string> ProgramLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("zandrovel: ", 0) == 0)
            lines.push_back(line);
    return lines;
}
