// The companion's cache of terms in a text: written at the first use, read
// at the next, and never trusted when it is bad (cut short, a flipped byte,
// another version, another glossary's, other options) or not private (a
// folder or file of another user's, a link, a FIFO): then the entries and
// the index are built from the glossary as if there were no cache.

#include "glossik/IndexCache.h"
#include "glossik/Cp932Encoding.h"
#include "glossik/TermIndex.h"
#include "glossik/TextFolds.h"
#include "glossik/testing/FormSearches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace glossik {
namespace {

namespace fs = std::filesystem;

// Checked out long before the test: their identities hold.
const std::string kCp932 = GLOSSIK_EXAMPLES_DIR "/word.txt";
const std::string kUtf8 = GLOSSIK_EXAMPLES_DIR "/word-utf8.txt";
// Found in both (UTF-8 and code page 932).
const std::string kTextUtf8 = "ノートパソコンのCPUとデスクトップ";

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Spit(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class IndexCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() /
                ("glossik-cache-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        folder_ = (root_ / "glossik").string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }

    // One look-up of the UTF-8 example through the cache: what it listed,
    // each entry's fields with its place.
    CacheUse Use(const std::string& glossary = kUtf8, const std::string& options = "o",
                 std::vector<std::string>* listed = nullptr)
    {
        EntryTable table;
        TermIndex index;
        CacheUse use;
        const LoadStatus status = ReadThroughCache(
            folder_, glossary, options,
            [&](EntryTable& t) { return ReadGlossaryEntries(glossary, GlossaryFormat::Plain, t); },
            Build, table, index, &use);
        EXPECT_EQ(status, LoadStatus::Loaded);
        std::vector<std::string> got;
        for (const ListedTerm& term : index.List(kTextUtf8))
            got.push_back(std::string(table.First(term.entry)) + '|' +
                          std::string(table.Second(term.entry)) + '|' +
                          std::to_string(term.at.offset) + '+' + std::to_string(term.at.length));
        EXPECT_EQ(got, Fresh(glossary)) << "the cache gave another answer";
        if (listed)
            *listed = got;
        return use;
    }
    // Both examples looked up in UTF-8, as the companion on a terminal does.
    static void Build(const EntryTable& table, TermIndex& index)
    {
        index.BuildAsUtf8(table, &encoding::AppendUtf8);
    }
    static std::vector<std::string> Fresh(const std::string& glossary)
    {
        EntryTable table;
        EXPECT_EQ(ReadGlossaryEntries(glossary, GlossaryFormat::Plain, table), LoadStatus::Loaded);
        TermIndex index;
        Build(table, index);
        std::vector<std::string> got;
        for (const ListedTerm& term : index.List(kTextUtf8))
            got.push_back(std::string(table.First(term.entry)) + '|' +
                          std::string(table.Second(term.entry)) + '|' +
                          std::to_string(term.at.offset) + '+' + std::to_string(term.at.length));
        return got;
    }
    std::vector<fs::path> CacheFiles() const
    {
        std::vector<fs::path> files;
        if (fs::is_directory(folder_))
            for (const auto& f : fs::directory_iterator(folder_))
                files.push_back(f.path());
        return files;
    }
    // The one cache file, after a first use.
    fs::path OnlyCache() const
    {
        const std::vector<fs::path> files = CacheFiles();
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files.front();
    }

    fs::path root_;
    std::string folder_;
};

std::string WithChecksum(std::string bytes)
{
    const std::size_t body = bytes.size() - 8;
    const std::uint64_t sum = XXH3_64bits(bytes.data(), body);
    std::memcpy(bytes.data() + body, &sum, 8);
    return bytes;
}

TEST_F(IndexCacheTest, WrittenPrivateAtTheFirstUseAndReadAtTheNext)
{
    std::vector<std::string> listed;
    const CacheUse first = Use(kUtf8, "o", &listed);
    EXPECT_FALSE(first.read);
    EXPECT_TRUE(first.written) << first.problem;
    ASSERT_FALSE(listed.empty());
    const fs::path cache = OnlyCache();
    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const CacheUse second = Use();
    EXPECT_TRUE(second.read) << second.problem;
    EXPECT_FALSE(second.written);
    // Other options, another glossary: caches of their own.
    EXPECT_TRUE(Use(kUtf8, "p").written);
    EXPECT_TRUE(Use(kCp932, "o", &listed).written);
    ASSERT_FALSE(listed.empty());
    EXPECT_TRUE(Use(kCp932, "o").read);
    EXPECT_EQ(CacheFiles().size(), 3u);
    EXPECT_TRUE(Use(kUtf8, "p").read);
}

// Each bad cache is built again, the answer as from the glossary, and the
// cache written anew: the next use reads it.
TEST_F(IndexCacheTest, ABadCacheIsNeverTrusted)
{
    ASSERT_TRUE(Use().written);
    const fs::path cache = OnlyCache();
    const std::string good = Slurp(cache);
    // Another glossary's cache, in this one's place.
    ASSERT_TRUE(Use(kCp932).written);
    std::string other;
    for (const fs::path& f : CacheFiles())
        if (f != cache)
            other = Slurp(f);
    ASSERT_FALSE(other.empty());
    // The same glossary's with other options.
    ASSERT_TRUE(Use(kUtf8, "p").written);
    std::string otherOptions;
    for (const fs::path& f : CacheFiles())
        if (f != cache && Slurp(f) != other)
            otherOptions = Slurp(f);
    ASSERT_FALSE(otherOptions.empty());

    const auto flipped = [&](std::size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    std::string version = good;
    version[8] = 3; // the version, after the 8-byte magic
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the magic only", good.substr(0, 8)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"a byte more", good + "x"},
        {"a flipped byte in the magic", flipped(2)},
        {"a flipped byte in the identity", flipped(20)},
        {"a flipped byte in the entries", flipped(good.size() / 3)},
        {"a flipped byte in the index", flipped(good.size() - 100)},
        {"a flipped byte in the checksum", flipped(good.size() - 1)},
        {"another version", WithChecksum(version)},
        {"another glossary's", other},
        {"other options'", otherOptions},
        {"junk of the same size", std::string(good.size(), '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spit(cache, c.bytes);
        const CacheUse use = Use();
        EXPECT_FALSE(use.read);
        EXPECT_TRUE(use.written) << use.problem;
        EXPECT_EQ(Slurp(cache), good) << "written again whole";
        EXPECT_TRUE(Use().read);
    }
}

// Every byte of an index flipped in turn, the checksum made to match: the
// index read back is refused or stays in bounds (ASan watches the look-up).
TEST(IndexBytesTest, AnIndexFromBadBytesIsRefusedOrStaysInBounds)
{
    EntryTable table;
    table.Clear(TextEncoding::Utf8);
    for (const char* source :
         {"cat", "catalogue", "ab", "b", "印刷", "印刷ジョブ", "ジョブ", "aaaaaaaaaaaa", "aaaa"})
        table.Add(source, "x", {});
    TermIndex index;
    index.Build(table, 4); // the longer sources go to the automaton
    std::string bytes;
    index.AppendBytes(bytes);
    TermIndex back;
    ASSERT_TRUE(back.FromBytes(bytes, table.Size()));
    const std::string text = "cat catalogue ab 印刷ジョブ aaaaaaaaaaaaaaaa b";
    EXPECT_EQ(back.List(text, true), index.List(text, true));
    EXPECT_FALSE(back.FromBytes(bytes, table.Size() - 1)) << "an entry beyond the table";
    EXPECT_FALSE(back.FromBytes(bytes.substr(0, bytes.size() - 1), table.Size()));
    EXPECT_FALSE(back.FromBytes(bytes + "x", table.Size()));
    int refused = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (const unsigned char bit : {0x01, 0x80}) {
            std::string bad = bytes;
            bad[at] = static_cast<char>(bad[at] ^ bit);
            if (!back.FromBytes(bad, table.Size())) {
                ++refused;
                EXPECT_TRUE(back.List(text).empty());
                continue;
            }
            for (const ListedTerm& term : back.List(text, true)) {
                EXPECT_LT(term.entry, table.Size()) << at;
                EXPECT_LE(term.at.offset + term.at.length, text.size()) << at;
            }
        }
    }
    EXPECT_GT(refused, 0);
}

// The folds the sources were folded by come back with them: a text the folds
// find is found by the index read back too (it found nothing).
TEST(IndexBytesTest, AnIndexKeepsItsFolds)
{
    EntryTable table;
    table.Clear(TextEncoding::Utf8);
    for (const char* source : {"コンピューター", "ファイル", "ＵＳＢ", "ΑΘΗΝΑ", "ウィルス"})
        table.Add(source, "x", {});
    const std::string text = "コンピュータを使う ﾌｧｲﾙ usb αθηνα ふぁいる ウイルス";
    for (const char* list : {"long", "width", "case", "kana", "small", "all"}) {
        TermIndexOptions options;
        options.folds = *ParseFolds(list);
        TermIndex index;
        index.Build(table, options);
        ASSERT_FALSE(index.List(text, true).empty()) << list;
        std::string bytes;
        index.AppendBytes(bytes);
        TermIndex back;
        ASSERT_TRUE(back.FromBytes(bytes, table.Size())) << list;
        EXPECT_EQ(back.List(text, true), index.List(text, true)) << list;
    }
}

// Not this user's, or not a plain folder: never used, the answer as ever.
TEST_F(IndexCacheTest, AFolderNotTheUsersOwnIsNeverUsed)
{
    // A link to a folder, even one of this user's.
    fs::create_directories(root_ / "real");
    fs::create_directory_symlink(root_ / "real", folder_);
    CacheUse use = Use();
    EXPECT_FALSE(use.read);
    EXPECT_FALSE(use.written);
    EXPECT_NE(use.problem.find("not a folder"), std::string::npos) << use.problem;
    EXPECT_TRUE(fs::is_empty(root_ / "real"));
    fs::remove(folder_);

    // A file in its place.
    Spit(folder_, "x");
    use = Use();
    EXPECT_FALSE(use.written);
    fs::remove(folder_);

    // This user's, open to others: made private, then used.
    fs::create_directory(folder_);
    ::chmod(folder_.c_str(), 0777);
    EXPECT_TRUE(Use().written);
    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another user";
    ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
    const fs::path cache = OnlyCache();
    const std::string before = Slurp(cache);
    use = Use();
    EXPECT_FALSE(use.read) << "another user's folder was read";
    EXPECT_FALSE(use.written);
    EXPECT_NE(use.problem.find("another user"), std::string::npos) << use.problem;
    EXPECT_EQ(Slurp(cache), before);
}

// A cache file that is a link, a FIFO or another user's is not read; the
// cache made in its place is this user's own file.
TEST_F(IndexCacheTest, ACacheFileNotTheUsersOwnIsReplaced)
{
    ASSERT_TRUE(Use().written);
    const fs::path cache = OnlyCache();
    const std::string good = Slurp(cache);
    const fs::path elsewhere = root_ / "elsewhere";

    Spit(elsewhere, good);
    fs::remove(cache);
    fs::create_symlink(elsewhere, cache);
    CacheUse use = Use();
    EXPECT_FALSE(use.read) << "a link was followed";
    EXPECT_TRUE(use.written);
    EXPECT_FALSE(fs::is_symlink(cache));
    EXPECT_EQ(Slurp(elsewhere), good) << "the link's target was written";

    fs::remove(cache);
    ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0);
    use = Use(); // would wait for a writer if the FIFO were opened to wait
    EXPECT_FALSE(use.read);
    EXPECT_TRUE(use.written);
    EXPECT_TRUE(fs::is_regular_file(cache));

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    ASSERT_EQ(::chown(cache.c_str(), 65534, 65534), 0);
    use = Use();
    EXPECT_FALSE(use.read) << "another user's cache was read";
    EXPECT_TRUE(use.written);
    struct stat st {};
    ASSERT_EQ(::stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

// A glossary changed in the last seconds cannot be told from its next
// change: it is read and indexed, and no cache of it is written or read.
TEST_F(IndexCacheTest, AGlossaryJustWrittenIsNeverCached)
{
    const fs::path fresh = root_ / "fresh.txt";
    fs::copy_file(kUtf8, fresh);
    const CacheUse use = Use(fresh.string());
    EXPECT_FALSE(use.read);
    EXPECT_FALSE(use.written);
    EXPECT_TRUE(CacheFiles().empty());
    // Nor when there is no folder to keep one in.
    folder_.clear();
    EXPECT_FALSE(Use().written);
}

} // namespace
} // namespace glossik
