/*
 * Holds the lines of text. Every change goes through Assign, which replaces the whole vector and
 * then fires OnChange, so handlers see the new lines. SetText and LoadFromFile share SplitLines.
 */
#include "platform/lcl/string_lines.h"

#include "platform/lcl/file_stream.h"
#include "platform/lcl/forms.h"

#include <algorithm>

namespace {

constexpr int32_t kReadChunk = 1 << 16;

// Example: "a\r\nb\n\nc\r" gives "a", "b", "" and "c"; empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one break, but LF CR counts as two.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

} // namespace

const std::string& TStrings::Strings(int index) const
{
    // A static empty string, so an out-of-range index can still return a reference.
    static const std::string none;
    return index >= 0 && index < Count() ? lines_[size_t(index)] : none;
}

std::string TStrings::Text() const
{
    std::string text;
    for (const std::string& line : lines_)
        text += line + '\n';
    return text;
}

void TStrings::SetText(const std::string& text)
{
    Assign(SplitLines(text));
}

void TStrings::Clear()
{
    Assign({});
}

void TStrings::LoadFromFile(const std::string& fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = stream.Size();
    if (size < 0)
        throw EReadError("Cannot read \"" + fileName + "\"");
    // Bytes go into a local buffer and are assigned only at the end, so a throwing ReadBuffer
    // leaves the lines untouched.
    std::string text(size_t(size), '\0');
    for (int64_t done = 0; done < size;) {
        // ReadBuffer takes an int32_t count, so the file is read in 65536-byte chunks: 150000
        // bytes are read as 65536, 65536 and 18928.
        const auto count = int32_t(std::min<int64_t>(size - done, kReadChunk));
        stream.ReadBuffer(text.data() + done, count);
        done += count;
    }
    Assign(SplitLines(text));
}

void TStrings::Assign(std::vector<std::string> lines)
{
    lines_ = std::move(lines);
    CallNotifyEvent(OnChange, this);
}
