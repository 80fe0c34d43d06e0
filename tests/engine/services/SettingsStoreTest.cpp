/*
 * Tests a store of typed values kept in one JSON file. Opening a store reads the file, setters
 * change memory, and Save alone writes it back, so most tests save, open a second store on the
 * same folder and compare. Bad files are planted byte by byte to see which are moved aside and
 * which are read in part. A hook called at each step of a write makes it fail or kills the
 * process, to show that the old file survives whole. The size cap is checked at each setter, so
 * that whatever was accepted can be saved and read again.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "engine/services/SettingsStore.h"
#include "tests/support/services/SinkCapture.h"
#include "tests/support/services/TempFolder.h"

namespace {

using Oradun::Engine::Services::SettingsStore;
using Oradun::Engine::Services::WriteStep;

// Reads in binary, so the result can be compared byte for byte. A file that can't be opened gives
// an empty string.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// before a store opens it.
void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Counts whatever lies directly in the folder, whatever its name, so a forgotten temporary file
// shows up.
int CountEntries(const std::filesystem::path& dir) {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// The config folder is a path only; a save or WriteAll creates it.
class SettingsStoreTest : public ::testing::Test {
protected:
    Tests::TempFolder tmp;
    Tests::SinkCapture log;
    std::filesystem::path Folder() const { return tmp.Path() / "config"; }
    std::filesystem::path File() const { return Folder() / SettingsStore::kFileName; }
};

TEST_F(SettingsStoreTest, ValuesSurviveASaveAndKeepTheirType) {
    {
        SettingsStore s(Folder(), log.Sink());
        s.SetInt("i", -7);
        // 0.1 has no exact binary form, so the exact comparison after reloading holds only if
        // enough digits were written.
        s.SetFloat("f", 0.1f);
        s.SetString("s", "Привет");
        s.SetInt("gone", 1);
        s.DeleteKey("gone");
        ASSERT_TRUE(s.Save());
    }
    SettingsStore s(Folder(), log.Sink());
    EXPECT_EQ(s.GetInt("i"), -7);
    EXPECT_EQ(s.GetFloat("f"), 0.1f);  // bit for bit
    EXPECT_EQ(s.GetString("s"), "Привет");
    EXPECT_FALSE(s.HasKey("gone"));
    // A read with another type than the stored one gives the default.
    EXPECT_EQ(s.GetInt("f", 5), 5);
    EXPECT_EQ(s.GetFloat("i", 2.5f), 2.5f);
    EXPECT_EQ(s.GetString("i", "d"), "d");
    EXPECT_EQ(s.GetInt("missing", 42), 42);
    EXPECT_TRUE(log.Lines().empty());

    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // The settings file is readable and writable by its user alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStoreTest, UnsavedChangesAreNotWritten) {
    {
        SettingsStore s(Folder());
        s.SetInt("a", 1);
    }
    // Going out of scope is not a save: the destructor leaves the disk untouched.
    EXPECT_FALSE(std::filesystem::exists(File()));
    SettingsStore s(Folder());
    EXPECT_FALSE(s.HasKey("a"));
}

TEST_F(SettingsStoreTest, NonFiniteFloatIsRefused) {
    SettingsStore s(Folder(), log.Sink());
    s.SetFloat("f", 1.0f);
    s.SetFloat("f", std::numeric_limits<float>::infinity());
    s.SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s.GetFloat("f"), 1.0f);
    // Infinity and NaN are reported once each, and the 1.0 set before them stays.
    EXPECT_EQ(log.Count("not finite"), 2);
}

TEST_F(SettingsStoreTest, TextThatIsNotUtf8IsSavedReplaced) {
    SettingsStore s(Folder(), log.Sink());
    // The literal is split because 'b' is a hex digit and would otherwise be taken into the escape
    // before it.
    s.SetString("bad", std::string("a\xff"
                                   "b"));
    s.SetInt("ok", 3);
    ASSERT_TRUE(s.Save());
    SettingsStore again(Folder(), log.Sink());
    // The stray byte comes back as U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(again.GetString("bad"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(again.GetInt("ok"), 3);
}

// The bytes are a std::string because some cases hold NULs. The name becomes part of the test's
// name, where only letters, digits and underscores belong.
struct BadFile {
    const char* name;
    std::string bytes;
    const char* keptAs;  // nullptr: the file is ours, only some values dropped
};

class SettingsStoreBadFileTest : public SettingsStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SettingsStoreBadFileTest, GivesDefaultsReportsOnceAndNeverCrashes) {
    const BadFile& bad = GetParam();
    WriteAll(File(), bad.bytes);
    SettingsStore s(Folder(), log.Sink());
    EXPECT_EQ(s.GetInt("Op2.Sound", 0), 0);
    EXPECT_EQ(s.GetInt("n", 9), 9);
    EXPECT_EQ(s.GetString("t", "def"), "def");
    // The report belongs to opening the file and not to the reads: three reads, and in the last
    // case six bad values, still make one line.
    EXPECT_EQ(log.Lines().size(), 1u);
    if (bad.keptAs) {
        EXPECT_FALSE(std::filesystem::exists(File()));
        // The file was moved, not rewritten, so the user can still recover its content.
        EXPECT_EQ(ReadAll(Folder() / (std::string(SettingsStore::kFileName) + "." + bad.keptAs)), bad.bytes);
        // The next save writes a sound file again.
        s.SetInt("n", 1);
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(SettingsStore(Folder()).GetInt("n"), 1);
    } else {
        EXPECT_EQ(s.GetInt("good", 0), 5);  // the sound values stay
    }
}

// Stops inside the values object, so a case appends its entries and then two closing braces.
const std::string kHead = R"({"roboclient-settings": 1, "values": {)";

// Damaged means that the text can't be read within the limits; foreign means that it reads well
// but isn't a settings file of this version. Huge would be valid JSON but for its size. In NotUtf8
// the byte c3 announces a second byte that 28 can't be. In WrongTypes six entries are dropped,
// among them a number too large for 32 bits and one with two types at once, while "good" stays.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreBadFileTest,
    ::testing::Values(
        BadFile{"Cut", kHead + R"("n": {"int": 1}, "t": {"str)", "damaged"}, BadFile{"Empty", "", "damaged"},
        BadFile{"Huge", kHead + std::string(SettingsStore::kMaxFileBytes, ' ') + "}}", "damaged"},
        BadFile{"NotUtf8", kHead + "\"t\": {\"string\": \"\xc3\x28\"}}}", "damaged"},
        BadFile{"Binary", std::string("\x00\x01\x02\xff\xfe", 5), "damaged"},
        BadFile{"DeepNesting", std::string(10000, '[') + std::string(10000, ']'), "damaged"},
        // The reader would stop at the NUL and take the sound head alone.
        BadFile{"NulByte", kHead + std::string("}}\0{\"n\": {\"int\": 1}}", 20), "damaged"},
        BadFile{"Foreign", R"({"window": {"width": 800}})", "foreign"},
        BadFile{"NewerVersion", R"({"roboclient-settings": 2, "values": {}})", "foreign"},
        BadFile{"WrongTypes", kHead + R"("good": {"int": 5}, "Op2.Sound": {"int": "1"}, "n": {"int": 1.5},
            "t": {"string": 7}, "x": {"int": 99999999999}, "y": [1], "z": {"int": 1, "float": 2}}})",
                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, AFailedWriteLeavesTheOldFileWhole) {
    {
        SettingsStore s(Folder());
        s.SetString("big", std::string(100000, 'a'));
        ASSERT_TRUE(s.Save());
    }
    const std::string before = ReadAll(File());
    // The same write is broken at each of its steps in turn; whichever fails, the outcome must be
    // the same.
    for (WriteStep failAt : {WriteStep::Open, WriteStep::Write, WriteStep::Sync, WriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(failAt));
        SettingsStore s(Folder(), log.Sink());
        // A disk that fills half-way through the new file.
        s.SetWriteFaultHook([&](WriteStep step, std::size_t written) {
            // A write fails only once 50,000 of the roughly 100,000 bytes are out, so a partial
            // new file really exists. The other steps fail at once.
            return step == failAt && (step != WriteStep::Write || written >= 50000);
        });
        s.SetString("big", std::string(100000, 'b'));
        log.Clear();
        EXPECT_FALSE(s.Save());
        EXPECT_EQ(log.Count("Settings not saved"), 1);
        EXPECT_EQ(ReadAll(File()), before);
        // The single entry is the old settings file.
        EXPECT_EQ(CountEntries(Folder()), 1);  // no temporary left behind
    }
}

TEST_F(SettingsStoreTest, AKilledWriterNeverLeavesHalfAFile) {
    {
        SettingsStore s(Folder());
        s.SetString("big", std::string(100000, 'a'));
        ASSERT_TRUE(s.Save());
    }
    const std::string before = ReadAll(File());
    // The writer has to be a separate process, since it will be killed in the middle of Save.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsStore s(Folder());
        // SIGKILL can't be caught, so no destructor or clean-up code runs in the child, much as in
        // a sudden crash.
        s.SetWriteFaultHook([](WriteStep step, std::size_t written) {
            if (step == WriteStep::Write && written >= 50000) ::raise(SIGKILL);
            return false;
        });
        s.SetString("big", std::string(100000, 'b'));
        s.Save();
        ::_exit(0);
    }
    int status = 0;
    // Waits until the child is gone, so that nothing writes to the folder while it is examined.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Had the kill never come, the child would have left through _exit and this check would fail.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadAll(File()), before);
    EXPECT_EQ(CountEntries(Folder()), 2);  // the dead writer's temporary
    // The next run reads the old values and clears the temporary.
    SettingsStore s(Folder(), log.Sink());
    EXPECT_EQ(s.GetString("big"), std::string(100000, 'a'));
    // Opening the store removed the leftover, so temporaries don't pile up over repeated crashes.
    EXPECT_EQ(CountEntries(Folder()), 1);
    EXPECT_TRUE(log.Lines().empty());
}

// The stored forms of one value, for the round trips below.
using Stored = std::variant<int32_t, float, std::string>;

// The TryGet reads give an empty result for a missing key or another type, and that equals no
// value. A plain read with a default could hide such a loss.
void ExpectHolds(const SettingsStore& s, const std::string& key, const Stored& want) {
    if (const auto* i = std::get_if<int32_t>(&want))
        EXPECT_EQ(s.TryGetInt(key), *i) << key;
    else if (const auto* f = std::get_if<float>(&want))
        EXPECT_EQ(s.TryGetFloat(key), *f) << key;  // bit for bit
    else
        EXPECT_EQ(s.TryGetString(key), std::get<std::string>(want)) << key;
}

// Of every hundred keys one is a float, one a string and the rest are one-digit ints.
TEST_F(SettingsStoreTest, AFileOfManyKeysWithinTheCapIsTheSameAfterTwoStarts) {
    // 55,000 values in a compact file just under the cap: each later start
    // must read all of them, and writing them again must not outgrow it.
    std::vector<std::pair<std::string, Stored>> values;
    std::string text = R"({"roboclient-settings":1,"values":{)";
    for (int i = 0; i < 55000; ++i) {
        std::string key = "k" + std::to_string(i);
        Stored v;
        std::string form;
        if (i % 100 == 1) {
            // A decimal of another writer than ours: it reads as its double
            // rounded to float.
            const std::string decimal = std::to_string(i / 8.0 + 0.1);
            // For i = 1 the text is 0.225000. The expected value goes through double and then
            // float, as the reader is meant to do.
            v = float(std::stod(decimal));
            form = R"({"float":)" + decimal + "}";
        } else if (i % 100 == 2) {
            v = std::string("s") + std::to_string(i);
            form = R"({"string":")" + std::get<std::string>(v) + "\"}";
        } else {
            v = int32_t(i % 10);
            form = R"({"int":)" + std::to_string(i % 10) + "}";
        }
        // The first pair has no comma before it.
        text += (i ? ",\"" : "\"") + key + "\":" + form;
        values.emplace_back(std::move(key), std::move(v));
    }
    text += "}}";
    // Makes sure that the file is large enough for the test to mean something; the next line keeps
    // it legal.
    ASSERT_GT(text.size(), 1'000'000u);
    ASSERT_LE(text.size(), SettingsStore::kMaxFileBytes);
    WriteAll(File(), text);

    std::string firstSave;
    // The first round reads the text built above, the second reads what the first one saved.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        SettingsStore s(Folder(), log.Sink());
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
        for (const auto& [key, want] : values) ExpectHolds(s, key, want);
        // The client writes a counter at every start, so the file is saved.
        ASSERT_TRUE(s.SetInt("first_start", 1));
        ASSERT_TRUE(s.Save());
        const std::string saved = ReadAll(File());
        EXPECT_LE(saved.size(), SettingsStore::kMaxFileBytes);
        // The store's running count of bytes must agree with the real file, as the setters decide
        // by it.
        EXPECT_EQ(saved.size(), s.FileBytes());
        if (start == 0) firstSave = saved;
        // The counter is set to 1 in both rounds, so the second save must repeat the first byte
        // for byte.
        EXPECT_EQ(saved, firstSave);
    }
}

TEST_F(SettingsStoreTest, AValueThatWouldTakeTheFilePastItsCapIsRefusedAtTheCall) {
    {
        SettingsStore s(Folder(), log.Sink());
        ASSERT_TRUE(s.SetString("keep", "old"));
        ASSERT_TRUE(s.SetFloat("f", 0.5f));
        ASSERT_TRUE(s.Save());
    }
    SettingsStore s(Folder(), log.Sink());
    const std::size_t cap = SettingsStore::kMaxFileBytes;
    // The text alone fills the cap, so with its key and braces it can't fit.
    EXPECT_FALSE(s.SetString("big", std::string(cap, 'x')));
    EXPECT_FALSE(s.HasKey("big"));
    EXPECT_FALSE(s.SetString("keep", std::string(cap, 'x')));
    // A refused Set on an existing key must not drop the value it was to replace.
    EXPECT_EQ(s.GetString("keep"), "old");
    EXPECT_EQ(log.Count("not stored"), 2);

    // Exactly to the cap is fine; one more value is not, whatever its type.
    const std::size_t room = cap - s.FileBytes() - std::string(R"(,"fill":{"string":""})").size();
    // The 21 bytes taken off are the comma, the key and the braces around an empty string, so this
    // value ends exactly at the cap.
    ASSERT_TRUE(s.SetString("fill", std::string(room, 'y')));
    EXPECT_EQ(s.FileBytes(), cap);
    EXPECT_FALSE(s.SetInt("one_more", 1));
    EXPECT_FALSE(s.SetFloat("f", 0.123456789f));  // a longer text for the same key
    EXPECT_EQ(s.GetFloat("f"), 0.5f);
    // Text that is not UTF-8 counts at its written size: U+FFFD, three bytes.
    s.DeleteKey("keep");
    const std::size_t left = cap - s.FileBytes() - std::string(R"(,"b":{"string":""})").size();
    // Deleting "keep" freed 24 bytes and the frame of "b" needs 18, so left is 6. Six bad bytes
    // would be written as 18 and are refused; two are written as 6 and just fit.
    EXPECT_FALSE(s.SetString("b", std::string(left, '\xff')));
    ASSERT_TRUE(s.SetString("b", std::string(left / 3, '\xff')));
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ReadAll(File()).size(), s.FileBytes());

    log.Clear();
    SettingsStore again(Folder(), log.Sink());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(again.GetString("fill").size(), room);
    EXPECT_EQ(again.GetFloat("f"), 0.5f);
    EXPECT_FALSE(again.HasKey("keep"));
    // Read back, the text has its written size of 6 bytes and not the 2 that were passed in.
    EXPECT_EQ(again.GetString("b").size(), left / 3 * 3);
    EXPECT_EQ(again.FileBytes(), s.FileBytes());
}

TEST_F(SettingsStoreTest, AHandWrittenFileKeepsItsTypesAndWhatFitsTheCap) {
    // {"float": 1} is a float written without a fraction; ours writes 1.0 so
    // that it never reads back as an int.
    WriteAll(File(), kHead + R"("f": {"float": 1}, "g": {"float": -0.0}, "i": {"int": -0}}})");
    {
        SettingsStore s(Folder(), log.Sink());
        EXPECT_EQ(s.TryGetFloat("f"), 1.0f);
        ASSERT_TRUE(s.SetInt("x", 1));
        ASSERT_TRUE(s.Save());
    }
    SettingsStore s(Folder(), log.Sink());
    EXPECT_EQ(s.TryGetFloat("f"), 1.0f);
    EXPECT_FALSE(s.TryGetInt("f"));
    // Looks at the sign bit because -0.0 == 0.0, so a plain comparison wouldn't notice a lost
    // minus.
    EXPECT_TRUE(std::signbit(*s.TryGetFloat("g")));
    EXPECT_EQ(s.TryGetInt("i"), 0);

    // A file within the cap that our form would take past it keeps the
    // values that fit and says so once.
    std::string text = R"({"roboclient-settings":1,"values":{)";
    // Each value is written as 1, which our form turns into 1.0, two bytes longer, so tens of
    // thousands of them outgrow the cap. The 40 bytes kept free hold the last entry, about 20
    // bytes, and the two closing braces.
    for (int i = 0; text.size() < SettingsStore::kMaxFileBytes - 40; ++i)
        text += (i ? ",\"" : "\"") + std::to_string(i) + R"(":{"float":1})";
    text += "}}";
    ASSERT_LE(text.size(), SettingsStore::kMaxFileBytes);
    WriteAll(File(), text);
    log.Clear();
    SettingsStore grown(Folder(), log.Sink());
    EXPECT_EQ(log.Count("past its cap"), 1);
    EXPECT_LE(grown.FileBytes(), SettingsStore::kMaxFileBytes);
    // The first entry is among those kept.
    EXPECT_EQ(grown.TryGetFloat("0"), 1.0f);
}

TEST_F(SettingsStoreTest, ReportsQuoteOnlyAPrefixOfAKey) {
    const std::string key(1'000'000, 'k');  // a file that holds it stays within the cap
    SettingsStore s(Folder(), log.Sink());
    // Four reports follow, each about the megabyte key: a float that isn't finite, a value too
    // large to store, and two damaged files.
    EXPECT_FALSE(s.SetFloat(key, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(s.SetString(key, std::string(100000, 'v')));
    // A damaged file whose bad token is a megabyte long.
    WriteAll(File(), kHead + "\"" + key + "\x01\"}}");
    SettingsStore damaged(Folder(), log.Sink());
    WriteAll(File(), kHead + "\"" + key);
    SettingsStore cut(Folder(), log.Sink());
    ASSERT_EQ(log.Lines().size(), 4u);
    for (const auto& line : log.Lines()) {
        EXPECT_LT(line.text.size(), 400u) << line.text.substr(0, 400);
        // A run of 31 must be there and a run of 33 must not, so a report shows 31 or 32 letters
        // of the key: enough to recognise it, too few to flood the log.
        EXPECT_NE(line.text.find(std::string(31, 'k')), std::string::npos) << line.text.substr(0, 400);
        EXPECT_EQ(line.text.find(std::string(33, 'k')), std::string::npos) << line.text.substr(0, 400);
    }
}

}  // namespace
