#pragma once
#include <string>
#include <vector>

// Every message of the program on stderr is one line that begins with the
// program's name.
void ReportError(const std::string& message);

// Reports Message only the first time this process reports Key, so a fault
// met at every turn is told once.
void ReportErrorOnce(const std::string& key, const std::string& message);

// As above, for a problem whose one line also says what follows from it: the
// reports under the keys Covered, which would tell those consequences again,
// are not made afterwards.
void ReportErrorOnce(const std::string& key, const std::string& message, const std::vector<std::string>& covered);
