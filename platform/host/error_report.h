#pragma once
#include <string>

// Every message of the program on stderr is one line that begins with the
// program's name.
void ReportError(const std::string& message);

// Reports Message only the first time this process reports Key, so a fault
// met at every turn is told once.
void ReportErrorOnce(const std::string& key, const std::string& message);
