/*
 * Writes each message as one stderr line that begins with the program's short name. A process-wide
 * set of keys, guarded by a mutex, lets each keyed report print only once.
 */
#include "platform/host/error_report.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

void ReportError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
}

void ReportErrorOnce(const std::string& key, const std::string& message)
{
    ReportErrorOnce(key, message, {});
}

void ReportErrorOnce(const std::string& key, const std::string& message, const std::vector<std::string>& covered)
{
    static std::mutex lock;
    static std::set<std::string> reported;
    {
        const std::lock_guard guard(lock);
        if (!reported.insert(key).second)
            return;
        // Covered keys join the set only when Key is new, so a repeated report never silences
        // them.
        reported.insert(covered.begin(), covered.end());
    }
    ReportError(message);
}
