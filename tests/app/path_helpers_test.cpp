/*
 * Table-driven tests of the value helpers and of the path helpers for device paths written with
 * backslashes, URLs and the program's own folder. The last argument of the path helpers picks the
 * form: 0 for device paths with a backslash separator, 1 for URL-style paths with a slash. The
 * global ExeName is saved before the tests that change it and put back after them, so later tests
 * see it unchanged.
 */
#include "app/path_helpers.h"
#include "app/value_helpers.h"
#include "platform/host/device_path.h"
#include "platform/lcl/file_exists.h"
#include "platform/lcl/ini_file.h"
#include "platform/lcl/program_path.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

namespace {

TEST(ValueHelpers, TiesAndCrossedBounds)
{
    EXPECT_EQ(MinValue(5, 5), 5);
    EXPECT_EQ(MaxValue(5, 5), 5);
    EXPECT_EQ(MinValue(INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_EQ(MaxValue(INT32_MIN, INT32_MAX), INT32_MAX);
    EXPECT_EQ(ClampValue(300, 0, 255), 255);
    EXPECT_EQ(ClampValue(-4, 0, 255), 0);
    // When the bounds cross, the upper bound wins: 7 and 1 both clamp to 3.
    EXPECT_EQ(ClampValue(7, 10, 3), 3);
    EXPECT_EQ(ClampValue(1, 10, 3), 3);

    int32_t a = 1, b = -2;
    SwapValues(a, b);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 1);
}

struct JoinCase {
    const char* a;
    const char* b;
    const char* joined;
};

TEST(PathHelpers, JoinWithSeparatorNeverRemovesASeparator)
{
    // A separator is added only when a is non-empty and neither side already has one at the joint.
    // Separators already there are kept, so "a\" with "\b" keeps both backslashes.
    const JoinCase cases[] = {
        {"", "x", "x"},       {"", "", ""},         {"a", "", "a\\"},         {"a", "b", "a\\b"},
        {"a\\", "b", "a\\b"}, {"a", "\\b", "a\\b"}, {"a\\", "\\b", "a\\\\b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinWithSeparator(c.a, c.b, '\\'), c.joined) << "A='" << c.a << "' B='" << c.b << "'";
        // With 0, JoinPathDelim joins exactly like JoinWithSeparator with a backslash; with 1, it
        // uses a slash.
        EXPECT_EQ(JoinPathDelim(c.a, c.b, 0), c.joined);
    }
    EXPECT_EQ(JoinPathDelim("a", "b", 1), "a/b");
}

struct PathCase {
    const char* path;
    const char* dir;
};

TEST(PathHelpers, ExtractPathDirOfDevicePaths)
{
    // The separator before the name is dropped, except at the root and a drive root. A drive
    // without a separator keeps just "C:", and a doubled separator keeps both backslashes.
    const PathCase cases[] = {
        {"\\Windows\\prog.exe", "\\Windows"},
        {"\\prog.exe", "\\"},
        {"prog.exe", ""},
        {"C:\\prog.exe", "C:\\"},
        {"C:prog", "C:"},
        {"\\dir\\", "\\dir"},
        {"", ""},
        {"a\\\\b", "a\\\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractPathDir(c.path, 0), c.dir) << "path '" << c.path << "'";
}

struct UrlCase {
    const char* url;
    const char* scheme;
    const char* host;
    const char* dir;
};

TEST(PathHelpers, UrlSchemeHostAndDirectory)
{
    // The scheme keeps its colon and its case; with scheme 1, ExtractPathDir gives the directory
    // after the host, or the relative path's own directory.
    const UrlCase cases[] = {
        {"ftp://server/docs/a.txt", "ftp:", "server", "docs"},
        {"FTP://Server/docs", "FTP:", "Server", ""},
        {"file:///docs/a.txt", "file:", "", "docs"},
        {"ftp://", "ftp:", "", ""},
        {"ftp:///docs", "ftp:", "docs", ""},
        {"docs/a.txt", "", "", "docs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ExtractUrlScheme(c.url), c.scheme);
        EXPECT_EQ(ExtractUrlHost(c.url), c.host);
        EXPECT_EQ(ExtractPathDir(c.url, 1), c.dir);
    }
}

struct ExtCase {
    const char* name;
    const char* ext;
    const char* result;
};

TEST(PathHelpers, ReplaceFileExt)
{
    // A missing dot is added and an empty extension leaves the dot. Only a dot in the last segment
    // counts, so "\a.b\prog" gains one, and a name that is only ".exe" becomes ".Ini".
    const ExtCase cases[] = {
        {"prog.exe", "Ini", "prog.Ini"},
        {"prog.exe", ".Ini", "prog.Ini"},
        {"\\a.b\\prog", ".Ini", "\\a.b\\prog.Ini"},
        {"prog.exe", "", "prog."},
        {"prog.", "Ini", "prog.Ini"},
        {"a..txt", ".Ini", "a..Ini"},
        {".exe", ".Ini", ".Ini"},
        {"", "Ini", "Ini"},
        {"C:prog", "Ini", "C:prog.Ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceFileExt(c.name, c.ext, 0), c.result) << "name '" << c.name << "' ext '" << c.ext << "'";
}

struct AppFileCase {
    const char* exeName;
    const char* name;
    const char* result;
};

TEST(PathHelpers, AppFileLiesBesideTheProgram)
{
    // AppFile builds on the global ExeName, so each case sets it and the saved value is put back
    // at the end.
    const std::string saved = ExeName;
    const AppFileCase cases[] = {
        {"\\Program Files\\Game\\Game.exe", "Sound.Music", "\\Program Files\\Game\\Sound.Music"},
        {"\\Program Files\\Game\\Game.exe", "", "\\Program Files\\Game\\"},
        {"\\Game.exe", "Sound.Music", "\\Sound.Music"},
        {"Game.exe", "Sound.Music", "Sound.Music"},
    };
    for (const auto& c : cases) {
        ExeName = c.exeName;
        EXPECT_EQ(AppFile(c.name), c.result) << "ExeName '" << c.exeName << "' name '" << c.name << "'";
    }
    ExeName = saved;
}

TEST(PathHelpers, TheProgramFindsItsFilesWhateverItsFoldersHostPathHolds)
{
    const std::string saved = ExeName;
    // Backslashes inside, at the end and at the start of a folder's name, and
    // in a folder above the program's.
    for (const char* folderName : {"a\\b", "ends\\", "\\starts", "x\\y/z w"}) {
        SCOPED_TRACE(folderName);
        TTempFolder temp;
        const std::filesystem::path folder = temp.Path() / folderName;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Sound.Music") << "song";
        // Points the program's own path at the temporary folder; the call with an empty value at
        // the end undoes it for later tests.
        UseProgramHostPath((folder / "zandrovel").string());
        ExeName = ProgramExeName();
        EXPECT_EQ(ExeName, DevicePathFromHost((folder / "zandrovel").string()));

        EXPECT_EQ(HostPathFromDevice(AppFile("Sound.Music")), (folder / "Sound.Music").string());
        EXPECT_TRUE(FileExists(AppFile("Sound.Music")));
        // The settings file is named from ExeName by ReplaceFileExt, so writing it must create
        // zandrovel.Ini beside the program on the host.
        TIniFile settings(ReplaceFileExt(ExeName, ".Ini", 0));
        EXPECT_TRUE(settings.WriteInteger("Kernel", "SampleRate", 8000));
        EXPECT_TRUE(std::filesystem::exists(folder / "zandrovel.Ini")) << "the settings file lies beside the program";

        // Device paths outside the program's folder still map with backslashes turned into
        // slashes.
        EXPECT_EQ(HostPathFromDevice("\\elsewhere\\file"), "/elsewhere/file") << "other paths as always";
    }
    UseProgramHostPath({});
    ExeName = saved;
}

} // namespace
