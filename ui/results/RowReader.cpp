#include "results/RowReader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

namespace glossik::ui {
namespace {

// Pages asked for and not yet read: scrolling past many pages asks for
// each, and only the last few are still on screen.
constexpr std::size_t kWaiting = 16;

struct Wanted {
    std::uint64_t generation;
    std::int64_t page;
    std::vector<RowWanted> rows;
    std::size_t from; // read first, then the rows after it, then those before
};

} // namespace

struct RowReader::State {
    mutable std::mutex mutex;
    std::condition_variable wake;         // a page wanted, or the end
    mutable std::condition_variable done; // a page read or dropped
    std::deque<Wanted> waiting;           // the newest at the back
    std::vector<PageRead> read;           // not yet taken
    std::int64_t readingPage = -1;        // with readingGeneration, at the thread
    std::uint64_t readingGeneration = 0;
    bool posted = false;
    std::function<void()> arrived;
    Read read_ = &RowReader::ReadFromFile;
    std::uint64_t generation = 0;
    bool quit = false;
};

RowReader::RowReader(std::function<void()> arrived) : state_(std::make_shared<State>())
{
    state_->arrived = std::move(arrived);
}

RowReader::~RowReader()
{
    bool reading = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->quit = true;
        state_->arrived = nullptr;
        state_->waiting.clear();
        reading = state_->readingPage >= 0;
    }
    state_->wake.notify_all();
    state_->done.notify_all();
    if (!thread_.joinable())
        return;
    // Idle, the thread ends at once; inside a read it may never come back.
    if (reading)
        thread_.detach();
    else
        thread_.join();
}

bool RowReader::ReadFromFile(const RowWanted& row, std::string& buffer, std::string_view& left,
                             std::string_view& right, std::string_view& comment)
{
    return row.file && row.file->Read(row.place, row.encoding, buffer, left, right, &comment);
}

void RowReader::SetRead(Read read)
{
    const std::lock_guard lock(state_->mutex);
    state_->read_ = std::move(read);
}

void RowReader::Want(std::uint64_t generation, std::int64_t page, std::vector<RowWanted> rows,
                     std::size_t from)
{
    {
        const std::lock_guard lock(state_->mutex);
        from = std::min(from, rows.empty() ? 0 : rows.size() - 1);
        state_->waiting.push_back(Wanted{generation, page, std::move(rows), from});
        if (state_->waiting.size() > kWaiting)
            state_->waiting.pop_front();
    }
    if (!thread_.joinable())
        thread_ = std::thread([state = state_] { Loop(state); });
    state_->wake.notify_one();
    state_->done.notify_all(); // a page dropped
}

bool RowReader::Asked(std::uint64_t generation, std::int64_t page) const
{
    const std::lock_guard lock(state_->mutex);
    const auto same = [&](const auto& p) { return p.generation == generation && p.page == page; };
    return (state_->readingPage == page && state_->readingGeneration == generation) ||
           std::any_of(state_->waiting.begin(), state_->waiting.end(), same) ||
           std::any_of(state_->read.begin(), state_->read.end(), same);
}

std::vector<PageRead> RowReader::Take()
{
    std::vector<PageRead> pages;
    const std::lock_guard lock(state_->mutex);
    state_->posted = false;
    pages.swap(state_->read);
    std::erase_if(pages, [&](const PageRead& p) { return p.generation != state_->generation; });
    return pages;
}

void RowReader::Forget(std::uint64_t generation)
{
    auto fresh = std::make_shared<State>();
    {
        const std::lock_guard lock(state_->mutex);
        state_->generation = generation;
        std::erase_if(state_->waiting, [&](const Wanted& w) { return w.generation != generation; });
        std::erase_if(state_->read, [&](const PageRead& p) { return p.generation != generation; });
        if (state_->readingPage < 0)
            return;
        // A read of what is now no answer may never come back (a hung
        // file): the rows asked for from now on get a thread of their own,
        // and the old one ends after its read.
        state_->quit = true;
        fresh->arrived = std::exchange(state_->arrived, nullptr);
        fresh->read_ = state_->read_;
        fresh->generation = generation;
    }
    state_->wake.notify_all();
    state_->done.notify_all();
    thread_.detach();
    state_ = std::move(fresh);
}

void RowReader::WaitFor(std::uint64_t generation, std::int64_t page) const
{
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] {
        const auto same = [&](const Wanted& w) {
            return w.generation == generation && w.page == page;
        };
        return state_->quit ||
               (!(state_->readingPage == page && state_->readingGeneration == generation) &&
                std::none_of(state_->waiting.begin(), state_->waiting.end(), same));
    });
}

namespace {

RowRead ReadRow(const RowReader::Read& read, const RowWanted& wanted, std::string& buffer)
{
    RowRead row;
    row.read = true;
    std::string_view left, right, comment;
    try {
        if (wanted.file && read(wanted, buffer, left, right, comment)) {
            row.bytes.reserve(left.size() + right.size() + comment.size());
            row.bytes.append(left).append(right).append(comment);
            row.leftLength = static_cast<std::uint32_t>(left.size());
            row.rightLength = static_cast<std::uint32_t>(right.size());
        }
    } catch (const std::bad_alloc&) {
        row = RowRead{}; // an entry too big to hold is drawn blank
        row.read = true;
        std::string().swap(buffer);
    }
    return row;
}

} // namespace

void RowReader::Loop(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->quit || !state->waiting.empty(); });
        if (state->quit)
            return;
        Wanted wanted = std::move(state->waiting.back());
        state->waiting.pop_back();
        if (wanted.generation != state->generation)
            continue;
        state->readingPage = wanted.page;
        state->readingGeneration = wanted.generation;
        const Read read = state->read_;
        std::string buffer;
        // Each row goes to the grid as soon as it is read, joined to the
        // rows before it while the grid has not taken them: on a slow
        // mount the rows come one by one, the one drawn first.
        const std::size_t count = wanted.rows.size();
        for (std::size_t n = 0; n < count; ++n) {
            const std::size_t i = (wanted.from + n) % count;
            lock.unlock();
            RowRead row = ReadRow(read, wanted.rows[i], buffer);
            lock.lock();
            if (state->quit || state->generation != wanted.generation)
                break;
            std::vector<PageRead>& ready = state->read;
            if (ready.empty() || ready.back().generation != wanted.generation ||
                ready.back().page != wanted.page ||
                ready.back().first + ready.back().rows.size() != i)
                ready.push_back(PageRead{wanted.generation, wanted.page, count, i, {}});
            ready.back().rows.push_back(std::move(row));
            if (!state->posted && state->arrived) {
                state->posted = true;
                state->arrived();
            }
        }
        state->readingPage = -1;
        state->done.notify_all();
    }
}

} // namespace glossik::ui
