#pragma once
#include "platform/lcl/classes.h"

#include <string>
#include <vector>

// Lines of 8-bit text, such as a memo's. A line break is CR LF, LF or CR; a
// break at the very end starts no further line.
class TStrings : public TObject {
public:
    int Count() const { return int(lines_.size()); }
    // The line at Index; an empty string outside 0 .. Count - 1.
    const std::string& Strings(int index) const;
    // The lines, each followed by a line feed.
    std::string Text() const;
    void SetText(const std::string& text);
    void Clear();
    // The file's bytes, unconverted, become the lines. A file (a device path)
    // that cannot be opened or read throws EFOpenError or EReadError and
    // leaves the lines as they were.
    void LoadFromFile(const std::string& fileName);

    // Fired after the lines changed.
    TNotifyEvent OnChange;

private:
    void Assign(std::vector<std::string> lines);

    std::vector<std::string> lines_;
};
