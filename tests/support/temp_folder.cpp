/*
 * Creates a uniquely named folder under gtest's temporary folder or a given parent, throwing when
 * mkdtemp fails, and removes it with its contents at destruction, ignoring errors.
 */
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

TTempFolder::TTempFolder() : TTempFolder(testing::TempDir()) {}

TTempFolder::TTempFolder(const std::filesystem::path& parent)
{
    std::string pattern = (parent / "zandrovel-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = name.data();
}

TTempFolder::~TTempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
