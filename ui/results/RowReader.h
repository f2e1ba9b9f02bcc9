#pragma once
// Placed rows read back from their files on a thread of the grid's own, a
// page of rows at a time: the GUI thread never waits for a file, so a
// glossary on a slow or hung network mount leaves its rows blank while the
// window goes on answering. The grid asks for a page and goes on; the
// thread reads the newest page asked for first, and tells the grid (on the
// thread, through `arrived`) when rows wait to be taken.

#include "glossik/EntryFile.h"
#include "glossik/TermSearch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace glossik::ui {

// One row of a page to read: its place, and the file and encoding it is
// read in. A row without a file (one kept in the grid's blocks) is skipped.
struct RowWanted {
    HitPlace place;
    std::shared_ptr<const EntryFile> file;
    TextEncoding encoding = TextEncoding::Cp932;
};

// A row as read: its fields' and comment's bytes one after another; all
// empty when its place no longer holds the entry found there, or could not
// be read.
struct RowRead {
    std::string bytes;
    std::uint32_t leftLength = 0;
    std::uint32_t rightLength = 0;
    bool read = false; // false for a row of a page not read yet

    std::string_view Left() const { return std::string_view(bytes).substr(0, leftLength); }
    std::string_view Right() const
    {
        return std::string_view(bytes).substr(leftLength, rightLength);
    }
    std::string_view Comment() const
    {
        return std::string_view(bytes).substr(leftLength + rightLength);
    }
};

// Rows of a page of `size` rows as read, from its row `first` on: a page
// comes in pieces.
struct PageRead {
    std::uint64_t generation;
    std::int64_t page;
    std::size_t size;
    std::size_t first;
    std::vector<RowRead> rows;
};

class RowReader {
public:
    // How a row's fields are read: EntryFile::Read unless a test holds it.
    using Read =
        std::function<bool(const RowWanted& row, std::string& buffer, std::string_view& left,
                           std::string_view& right, std::string_view& comment)>;

    // `arrived` is called on the reader's thread, once until the next
    // Take, when read pages wait; it must only post to the grid.
    explicit RowReader(std::function<void()> arrived);
    // Never waits for a read in progress: a thread held by a hung file is
    // left to end on its own, with what it holds.
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Asks for a page of rows of this generation, its row `from` read
    // first. The oldest pages asked for are dropped beyond a few, unread:
    // they are asked for again when they are wanted again.
    void Want(std::uint64_t generation, std::int64_t page, std::vector<RowWanted> rows,
              std::size_t from = 0);
    // Whether the page is waiting, being read or read and not yet taken.
    bool Asked(std::uint64_t generation, std::int64_t page) const;
    // The rows read since the last Take, of the newest generation only.
    std::vector<PageRead> Take();
    // Pages of older generations are no longer read, nor handed over; a
    // read of one still under way is left to its thread, and the pages
    // asked for next are read by a new one.
    void Forget(std::uint64_t generation);
    // Blocks until the page is read or dropped: for tests that look at a
    // row right after asking for it, never for the window.
    void WaitFor(std::uint64_t generation, std::int64_t page) const;
    // A reader of its own for tests; set before the first Want.
    void SetRead(Read read);

    static bool ReadFromFile(const RowWanted& row, std::string& buffer, std::string_view& left,
                             std::string_view& right, std::string_view& comment);

private:
    struct State;
    static void Loop(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_; // started at the first Want
};

} // namespace glossik::ui
