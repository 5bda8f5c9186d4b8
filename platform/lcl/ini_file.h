#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An INI text file of [Section] headers and Key=Value lines, opened by device
// file name. Section and key names match without regard to case. Every write
// goes to the file at once; lines this class does not change stay as they were.
class TIniFile {
public:
    explicit TIniFile(const std::string& fileName);

    const std::string& FileName() const { return fileName_; }

    // Default when the file, section or key is missing or the value is not a
    // whole number that fits in 32 bits.
    int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const;
    // Default when the file, section or key is missing.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const;
    // False when the file could not be written; the file then stays as it was.
    bool WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    bool WriteString(const std::string& section, const std::string& ident, const std::string& value);

private:
    // Index of the key's line, or -1; SectionEnd is where a new key of the
    // section goes (-1 when the section is missing).
    struct TPlace {
        int Line = -1;
        int SectionEnd = -1;
    };

    TPlace Find(const std::string& section, const std::string& ident) const;
    bool Save(const std::vector<std::string>& lines) const;

    std::string fileName_;
    std::vector<std::string> lines_;
};
