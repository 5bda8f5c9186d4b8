#pragma once
#include <string>

// UTF-16 and the class library's 8-bit strings (UTF-8). A malformed
// sequence becomes U+FFFD, so that no conversion fails.
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);
