#pragma once
#include <string>

// Delimiter index 0: file paths on the device; 1: URLs.
inline constexpr char PathDelims[2] = {'\\', '/'};
inline constexpr char DriveDelim = ':';

// The program's own full file name in device form; set once by the
// application services' start routine.
extern std::string ExeName;

std::string JoinWithSeparator(const std::string& a, const std::string& b, char separator);
std::string JoinPathDelim(const std::string& a, const std::string& b, int delimIndex);
std::string ExtractPathDir(const std::string& path, int delimIndex);
std::string ExtractUrlScheme(const std::string& url);
std::string ExtractUrlHost(const std::string& url);
std::string ReplaceFileExt(const std::string& name, const std::string& newExt, int delimIndex);
std::string AppFile(const std::string& name);
