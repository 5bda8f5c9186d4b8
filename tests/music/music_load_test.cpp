/*
 * Tests loading songs from files and streams through the engine: a good file, a missing file, an
 * empty name that retries the last one, headers and records that do not match, files that cannot
 * be opened or are no regular file, and the devices the engine holds around a load. MusicLoadTest
 * runs on the test wave driver with a manual clock and collects the error dialogs into messages.
 * BadSongTest corrupts a saved small song field by field and checks through LoadStoredObject that
 * the load is refused. In every refused case the engine's saved record must stay byte for byte as
 * before.
 */
#include "music/format/checked_load.h"
#include "music/format/file_header.h"
#include "platform/host/device_path.h"
#include "platform/lcl/dialogs.h"
#include "platform/lcl/file_stream.h"
#include "platform/wince/tick_count.h"
#include "platform/wince/waveform_test_backend.h"
#include "tests/music/format_song.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The text of the one error dialog expected for a file that does not match.
const std::string WrongFormat = "Wrong file format for Music!";

// Loading opens the devices: they open on the test wave driver here.
class MusicLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // One output and one input device on the test wave driver, and a manual clock started at
        // 1000.
        UseTestWaveBackend(true);
        SetTestWaveDeviceCount(1, 1);
        UseManualClock(true, 1000);
        // Every dialog must be an error with a lone OK button; its text is kept for the test and
        // OK is answered at once, so no dialog waits.
        SetMessageDlgWatcher([this](const TMessageDlgView& view) {
            EXPECT_EQ(view.DlgType, mtError);
            EXPECT_EQ(view.Buttons, std::vector<TMsgDlgBtn>{mbOK});
            messages.push_back(view.Text);
            return mbOK;
        });
    }
    void TearDown() override
    {
        // The watcher goes first and then the engine, so the engine's devices are closed before
        // the open count is checked.
        SetMessageDlgWatcher(nullptr);
        music.reset();
        EXPECT_EQ(TestWaveOpenDeviceCount(), 0u) << "an engine left a device open";
        UseManualClock(false);
        UseTestWaveBackend(false);
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is used.
        std::ofstream(folder.File(name), std::ios::binary) << bytes;
        // The engine gets the device path form of the host file.
        return DevicePathFromHost(folder.File(name));
    }

    TTempFolder folder;
    std::vector<std::string> messages;
    std::unique_ptr<TMusic> music = NewSmallSong();
    // Initialised from music, which must therefore stay declared above it.
    const std::string smallSong = RecordOf(*music);
};

TEST_F(MusicLoadTest, ASongFileLoadsAndClearsModified)
{
    auto other = NewEngine();
    other->Name = "Other";
    const std::string file = Write("Sound.Music", SongFileOf(*other));
    music->Modified = true;
    // LoadFromFile returns the Name of the song it now holds.
    EXPECT_EQ(music->LoadFromFile(file), "Other");
    EXPECT_EQ(RecordOf(*music), RecordOf(*other));
    EXPECT_FALSE(music->Modified);
    EXPECT_EQ(music->FileName, file);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MusicLoadTest, AMissingFileChangesOnlyTheFileName)
{
    const std::string missing = DevicePathFromHost(folder.File("Missing.Music"));
    music->Modified = true;
    // A missing file gives an empty result and no dialog; only the file name is taken over, while
    // Modified and the song stay as they were.
    EXPECT_EQ(music->LoadFromFile(missing), "");
    EXPECT_EQ(music->FileName, missing);
    EXPECT_TRUE(music->Modified);
    EXPECT_EQ(RecordOf(*music), smallSong);
    EXPECT_TRUE(messages.empty());
    // ReadFile also returns an empty result for the missing file.
    EXPECT_EQ(music->ReadFile(missing), "");
}

TEST_F(MusicLoadTest, AnEmptyNameRetriesTheLastName)
{
    // With no name given before, an empty name loads nothing.
    EXPECT_EQ(music->LoadFromFile(""), "") << "no name given yet";
    const std::string file = DevicePathFromHost(folder.File("Later.Music"));
    // The file does not exist yet, but its name is kept for the empty-name retry below.
    EXPECT_EQ(music->LoadFromFile(file), "");
    auto other = NewEngine();
    other->Name = "Arrived";
    Write("Later.Music", SongFileOf(*other));
    EXPECT_EQ(music->LoadFromFile(""), "Arrived");
    EXPECT_EQ(music->FileName, file);
}

TEST_F(MusicLoadTest, AHeaderThatDoesNotMatchShowsTheMessageAndKeepsTheSong)
{
    const std::string record = RecordOf(*NewEngine());
    const auto withHeader = [&](const std::string& text) {
        // FileHeaderSize zero bytes with the text laid over the start and cut to that size, so a
        // text of 32 characters leaves no zero byte at all.
        std::string header(FileHeaderSize, '\0');
        header.replace(0, std::min(text.size(), header.size()), text.substr(0, FileHeaderSize));
        return header + record;
    };
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    // Each case differs from a valid header in one way or is too short to hold one; all must give
    // the same single message.
    const Case cases[] = {
        {"type name in lower case", withHeader("Quibrantelox music")},
        {"blank before the zero byte", withHeader("Quibrantelox Music ")},
        {"another type", withHeader("Quibrantelox Tracks")},
        {"32 non-zero bytes", withHeader(std::string("Quibrantelox Music") + std::string(14, 'x'))},
        {"empty file", ""},
        {"shorter than the header", std::string("Quibrantelox Music", 18)},
        {"header alone, one byte short", withHeader("Quibrantelox Music").substr(0, FileHeaderSize - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        music->Modified = true;
        // A refused file returns the held song's name and clears Modified, while the song's bytes
        // stay the same.
        EXPECT_EQ(music->LoadFromFile(Write("Wrong.Music", c.Bytes)), "Small song");
        EXPECT_EQ(messages, std::vector<std::string>{WrongFormat});
        EXPECT_EQ(RecordOf(*music), smallSong);
        EXPECT_FALSE(music->Modified);
    }
}

TEST_F(MusicLoadTest, ABrokenSongGetsTheSameMessageAndKeepsTheSong)
{
    std::string file = SongFileOf(*NewSmallSong());
    const std::string truncated = file.substr(0, file.size() - 1);
    // Eight bytes before the first instrument's text is the instrument count, with the text's 4
    // length bytes in between; a count of 0 is refused.
    PutInt32(file, OffsetOf(file, "InstA\r") - 8, 0);
    // Both the file cut by one byte and the file with the zeroed count must give the format
    // message.
    for (const std::string& bytes : {truncated, file}) {
        messages.clear();
        EXPECT_EQ(music->LoadFromFile(Write("Broken.Music", bytes)), "Small song");
        EXPECT_EQ(messages, std::vector<std::string>{WrongFormat});
        EXPECT_EQ(RecordOf(*music), smallSong);
    }
}

TEST_F(MusicLoadTest, AFileThatCannotBeOpenedThrowsAndKeepsTheSong)
{
    const std::string file = Write("Locked.Music", SongFileOf(*NewEngine()));
    // Holding the file open for exclusive use makes the engine's open fail, which throws and shows
    // no message.
    TFileStream holder(file, fmOpenReadWrite | fmShareExclusive);
    EXPECT_THROW(music->LoadFromFile(file), EFOpenError);
    EXPECT_EQ(RecordOf(*music), smallSong);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MusicLoadTest, ASongThatIsNoRegularFileGetsTheMessageWithoutBlocking)
{
    const std::string fifo = folder.File("Sound.Music");
    // A named pipe under a song file name, which is no regular file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(20); // a blocking open would wait here for a writer for ever
    EXPECT_EQ(music->LoadFromFile(DevicePathFromHost(fifo)), "Small song");
    // Cancels the alarm once the load has returned.
    alarm(0);
    EXPECT_EQ(messages, std::vector<std::string>{WrongFormat});
    EXPECT_EQ(RecordOf(*music), smallSong);
    EXPECT_FALSE(music->Modified);
}

// ------------------------------------------------------------ bad records

class BadSongTest : public testing::Test {
protected:
    // The load is refused and the song the engine held is still all there.
    void ExpectRefused(const std::string& bytes, const std::string& what)
    {
        // Loads the given bytes, header included, and expects a refusal, then compares the whole
        // saved record with the one taken before.
        auto stream = StreamOf(bytes);
        EXPECT_FALSE(LoadStoredObject(*music, *stream)) << what;
        const std::string now = RecordOf(*music);
        EXPECT_TRUE(now == held) << what << ": the held song changed";
    }

    std::unique_ptr<TMusic> music = NewSmallSong();
    // Taken from music at construction, which depends on music being declared first.
    const std::string held = RecordOf(*music);
    const std::string file = SongFileOf(*NewSmallSong());
};

TEST_F(BadSongTest, ASongCutAtAnyByteIsRefused)
{
    // Every prefix from empty to one byte short is refused; the final check shows the full file is
    // accepted, so the refusals come from the cut.
    for (size_t size = 0; size < file.size(); ++size)
        ExpectRefused(file.substr(0, size), "cut to " + std::to_string(size) + " bytes");
    auto stream = StreamOf(file);
    EXPECT_TRUE(LoadStoredObject(*music, *stream)) << "the whole file loads";
}

TEST_F(BadSongTest, CountsAndLengthsOutsideTheModelAreRefused)
{
    // Offsets of the 4-byte fields to corrupt: each text length sits 4 bytes before its text, and
    // each item count 4 bytes before the first item's text length.
    const size_t song = OffsetOf(file, "Small song") - 4;
    const size_t firstInstrument = OffsetOf(file, "InstA\r") - 4;
    // Object part (4 + text + 4), then the first 128 body bytes, reaches the key count byte.
    const size_t keyCount = firstInstrument + 4 + Int32At(file, firstInstrument) + 4 + 128;
    // Past the key count and the key byte, 32 and then 12 bytes lead to the Length.
    const size_t firstKeyLength = keyCount + 1 + 1 + 32 + 12;
    const size_t firstTrack = OffsetOf(file, "TrackA\r") - 4;
    // The event count is the last 4 bytes of the 2284-byte track body, so it comes after 2280
    // bytes.
    const size_t eventCount = firstTrack + 4 + Int32At(file, firstTrack) + 4 + 2280;
    // Past the count come three events of 24 bytes, then the audio event's own 24 bytes and 12
    // more before its Length.
    const size_t audioLength = eventCount + 4 + 3 * 24 + 24 + 12;
    // Two 72-byte section records end the file, with their count just before them.
    const size_t sectionCount = file.size() - 4 - 2 * 72;
    // These guards tie the offsets to the known small song: five events, an audio Length of 2 and
    // two sections.
    ASSERT_EQ(Int32At(file, eventCount), 5);
    ASSERT_EQ(Int32At(file, audioLength), 2);
    ASSERT_EQ(Int32At(file, sectionCount), 2);

    struct Field {
        const char* Name;
        size_t Offset;
        std::vector<int32_t> Values;
    };
    // Lengths that are negative, the int32 extremes or far too large; item counts of zero or less,
    // or the largest int32.
    const std::vector<int32_t> lengths = {-1, INT32_MIN, INT32_MAX, 1 << 28};
    const std::vector<int32_t> itemCounts = {0, -1, INT32_MIN, INT32_MAX};
    // Event counts of zero or less are left out because they load as no events; a section count of
    // 3 is refused because only two sections are stored.
    const Field fields[] = {
        {"song text length", song, lengths},
        {"Text1 length", OffsetOf(file, "T1") - 4, lengths},
        {"instrument count", firstInstrument - 4, itemCounts},
        {"instrument text length", firstInstrument, lengths},
        {"system count", OffsetOf(file, "SysA\r") - 8, itemCounts},
        {"track count", firstTrack - 4, itemCounts},
        {"first key's Length", firstKeyLength, lengths},
        {"event count", eventCount, {INT32_MAX, 1 << 20}},
        {"audio event's Length", audioLength, lengths},
        {"section count", sectionCount, {-1, 1025, INT32_MAX, INT32_MIN, 3}},
    };
    for (const Field& field : fields) {
        for (const int32_t value : field.Values) {
            std::string bad = file;
            PutInt32(bad, field.Offset, value);
            ExpectRefused(bad, std::string(field.Name) + " = " + std::to_string(value));
        }
    }
    // Key counts above the 128 keys are refused.
    for (const int keys : {129, 200, 255}) {
        std::string bad = file;
        bad[keyCount] = static_cast<char>(keys);
        ExpectRefused(bad, "key count " + std::to_string(keys));
    }
}

TEST_F(BadSongTest, EveryKindOfStoredObjectIsCheckedBeforeItLoads)
{
    auto source = NewSmallSong();
    // The three collections of the small song and the first item of each, each saved behind a
    // header with its own type name.
    TMusicObject* parts[] = {
        source->Instruments.get(),     source->Systems.get(),     source->Tracks.get(),
        source->Instruments->Items(0), source->Systems->Items(0), source->Tracks->Items(0),
    };
    for (TMusicObject* part : parts) {
        SCOPED_TRACE(part->GetTypeName());
        const TFileHeader header = MakeFileHeader(part->GetTypeName());
        const std::string stored = std::string(header.begin(), header.end()) + RecordOf(*part);
        auto target = NewEngine();
        TMusicObject* same = nullptr;
        // Picks the fresh engine's object with the same type name to load into.
        for (TMusicObject* candidate :
             {static_cast<TMusicObject*>(target->Instruments.get()), static_cast<TMusicObject*>(target->Systems.get()),
              static_cast<TMusicObject*>(target->Tracks.get()),
              static_cast<TMusicObject*>(target->Instruments->Items(0)),
              static_cast<TMusicObject*>(target->Systems->Items(0)),
              static_cast<TMusicObject*>(target->Tracks->Items(0))})
            if (candidate->GetTypeName() == part->GetTypeName())
                same = candidate;
        ASSERT_NE(same, nullptr);
        const std::string before = RecordOf(*same);
        // One byte short is refused and changes nothing; the whole record then loads and saves
        // back equal to the source.
        auto cut = StreamOf(stored.substr(0, stored.size() - 1));
        EXPECT_FALSE(LoadStoredObject(*same, *cut));
        EXPECT_EQ(RecordOf(*same), before);
        auto whole = StreamOf(stored);
        EXPECT_TRUE(LoadStoredObject(*same, *whole));
        EXPECT_EQ(RecordOf(*same), RecordOf(*part));
    }
}

} // namespace

// ------------------------------------------------------------ devices

TEST_F(MusicLoadTest, AnEngineWithoutDevicesHasThemOpenAfterAnyExistingFile)
{
    const std::string good = Write("Good.Music", SongFileOf(*NewEngine()));
    // The wrong file holds only a header type text, far too short to be a song.
    const std::string wrong = Write("Wrong.Music", "Quibrantelox Tracks");
    const std::string locked = Write("Locked.Music", SongFileOf(*NewEngine()));
    // Both a good file and a wrong one leave output and input open on an engine that had no
    // devices open.
    for (const std::string& file : {good, wrong}) {
        music = NewSmallSong();
        ASSERT_FALSE(music->DevicesOpen);
        music->LoadFromFile(file);
        EXPECT_TRUE(music->DevicesOpen) << file;
        EXPECT_EQ(TestWaveOpenDeviceCount(), 2u) << "output and input";
    }
    music = NewSmallSong();
    {
        // The exclusive holder is released at the end of this block.
        TFileStream holder(locked, fmOpenReadWrite | fmShareExclusive);
        EXPECT_THROW(music->LoadFromFile(locked), EFOpenError);
    }
    EXPECT_TRUE(music->DevicesOpen) << "a file that cannot be opened still gives the devices back";
    music = NewSmallSong();
    // A missing file does not open the devices.
    music->LoadFromFile(DevicePathFromHost(folder.File("Missing.Music")));
    EXPECT_FALSE(music->DevicesOpen) << "a missing file opens nothing";
}

TEST_F(MusicLoadTest, LoadingStopsThePlayingSongAndReopensTheDevices)
{
    const std::string file = Write("Good.Music", SongFileOf(*NewSmallSong()));
    // Built with true, the engine has its devices open from the start, as the next check shows.
    music = std::make_unique<TMusic>(nullptr, true);
    ASSERT_TRUE(music->DevicesOpen);
    music->Play();
    ASSERT_EQ(music->State, tsPlaying);
    // Loading stops playback and returns with the devices open again.
    EXPECT_EQ(music->LoadFromFile(file), "Small song");
    EXPECT_EQ(music->State, tsStopped);
    EXPECT_TRUE(music->DevicesOpen);
}
