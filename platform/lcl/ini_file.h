#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An INI text file of [Section] headers and Key=Value lines, opened by device
// file name. Section and key names match without regard to case; only the
// first section of a name counts. A leading UTF-8 byte-order mark is skipped.
//
// A write is one read-modify-write of the file as it is on disk at that
// moment, under an advisory lock on "<file>.lock": the written keys' lines
// are replaced or added, in the file's own line ends, and every other byte
// stays as it was. With CacheUpdates on, writes are kept until UpdateFile
// (or the end of the object) writes them all in one such step. The file is
// never written when it exists but cannot be read, is not a regular file or
// may not be written; that is reported once on stderr.
class TIniFile {
public:
    explicit TIniFile(const std::string& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    // False when the file exists but could not be read (no permission, not a
    // regular file): reads then give their defaults.
    bool Readable() const;

    // Default when the file, section or key is missing or the value is not a
    // whole number that fits in 32 bits.
    int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const;
    // Default when the file, section or key is missing.
    std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
    // False when the file could not be written; the file then stays as it
    // was. With CacheUpdates on, the write is kept and true.
    bool WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    bool WriteString(const std::string& section, const std::string& ident, const std::string& value);

    bool CacheUpdates() const { return cacheUpdates_; }
    void SetCacheUpdates(bool cache) { cacheUpdates_ = cache; }
    // Writes the kept writes; false when the file could not be written (the
    // writes are then dropped and the file stays as it was).
    bool UpdateFile();

    struct TChange {
        std::string Section;
        std::string Ident;
        std::string Value;
    };

private:
    void Load() const;

    std::string fileName_;
    bool cacheUpdates_ = false;
    std::vector<TChange> changes_;
    // The file's text, read on first use; after a write, what was written.
    mutable bool loaded_ = false;
    mutable bool readable_ = true;
    mutable std::string text_;
};
