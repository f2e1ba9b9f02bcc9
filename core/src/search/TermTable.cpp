// The table: a term file read whole into one buffer, only indexed until its
// entries are asked for, or (LoadTermFile) left in the file until something
// reads it, a search streaming it meanwhile as the companion does.

#include "glossik/EntryFile.h"
#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include "encoding/EncodingDecision.h"
#include "formats/TermParser.h"
#include "index/Chunk.h"
#include "index/ChunkIndex.h"
#include "match/SearchPass.h"
#include "search/SearchRounds.h"
#include "search/StreamedSearch.h"
#include "source/Buffers.h"
#include "source/TermFile.h"
#include "text/TextRules.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace glossik {

using detail::Entry;

TermTable::TermTable()
    : buffer_(std::make_unique<detail::GrowBuffer>()),
      index_(std::make_unique<detail::ChunkIndex>())
{
}
TermTable::~TermTable()
{
    ClosePending();
}

void TermTable::ClosePending() const
{
    pending_.reset();
}

std::string_view TermTable::LeftFields(int32_t i) const
{
    EnsureEntries();
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    return {buffer_->data.get() + e.left, e.leftLength};
}

std::string_view TermTable::RightFields(int32_t i) const
{
    EnsureEntries();
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    char* field = buffer_->data.get() + e.right;
    // The underscore pass is idempotent, so a field may take it again.
    if (!blanked_)
        detail::UnderscoresToBlanks(field, e.rightLength, encoding_);
    return {field, e.rightLength};
}

void TermTable::EnsureEntries() const
{
    ReadPending();
    if (parsed_)
        return;
    entries_.clear();
    detail::ParseEntries(buffer_->data.get(), textSize_, true, 0, entries_, false, encoding_);
    if (Oversized(entries_.capacity() * sizeof(Entry), entries_.size() * sizeof(Entry)))
        entries_.shrink_to_fit();
    parsed_ = true;
}

std::size_t TermTable::ReservedBytes() const
{
    return buffer_->capacity + index_->ReservedBytes() + entries_.capacity() * sizeof(Entry);
}

void TermTable::ReleaseLargeBuffers()
{
    if (Oversized(entries_.capacity() * sizeof(Entry), 0)) {
        std::vector<Entry>().swap(entries_);
        parsed_ = false;
    }
    if (Oversized(index_->ReservedBytes(), 0)) {
        index_->Release();
        indexed_ = false;
    }
    if (Oversized(buffer_->capacity, 0)) {
        buffer_->Release();
        ForgetText();
    }
}

void TermTable::ForgetText()
{
    textSize_ = 0;
    index_->Release();
    indexed_ = false;
    std::vector<Entry>().swap(entries_);
    parsed_ = true;
    blanked_ = true;
}

void TermTable::EnsureBlanks() const
{
    if (blanked_)
        return;
    EnsureEntries();
    for (const Entry& e : entries_)
        detail::UnderscoresToBlanks(buffer_->data.get() + e.right, e.rightLength, encoding_);
    blanked_ = true;
}

void TermTable::Parse(std::size_t size, FileEncoding requested)
{
    const detail::EncodingDecision decision =
        detail::DecideBytes({buffer_->data.get(), size}, requested);
    const std::size_t mark = decision.mark;
    encoding_ = decision.Text();
    if (const std::unique_ptr<detail::TextConverter> convert = decision.Converter()) {
        // Rare enough to take a copy: the search then sees UTF-8.
        std::string text;
        text.reserve(size + size / 2);
        convert->Feed(buffer_->data.get() + mark, size - mark, text);
        convert->Finish(text);
        buffer_->Reserve(text.size() + 1, 0);
        std::memcpy(buffer_->data.get(), text.data(), text.size());
        size = text.size();
    } else if (mark != 0) {
        std::memmove(buffer_->data.get(), buffer_->data.get() + mark, size - mark);
        size -= mark;
    }
    // Plain text is only indexed: a regular search runs on the index, and
    // the entries are cut out when something asks for them. The underscore
    // pass waits until a second field is asked for, or a search text with
    // "_" or a blank needs them all.
    textSize_ = detail::TextEnd(buffer_->data.get(), size);
    parsed_ = false;
    blanked_ = false;
    indexed_ = index_->Build(buffer_->data.get(), textSize_, true);
    if (indexed_) {
        entryCount_ = static_cast<int32_t>(index_->EntryCount());
        // Entries of an earlier, larger file are not worth keeping for this one.
        if (Oversized(entries_.capacity() * sizeof(Entry),
                      static_cast<std::size_t>(entryCount_) * sizeof(Entry)))
            std::vector<Entry>().swap(entries_);
    } else {
        EnsureEntries();
        entryCount_ = static_cast<int32_t>(entries_.size());
    }
}

LoadStatus TermTable::LoadTermFile(const std::string& termFileName, FileEncoding encoding)
{
    try {
        return LoadTermFileOrThrow(termFileName, encoding);
    } catch (...) {
        // Out of memory half-way: the buffer may be new, so nothing of the
        // old file may be read any more.
        ForgetText();
        entryCount_ = 0;
        throw;
    }
}

LoadStatus TermTable::LoadTermFileOrThrow(const std::string& termFileName, FileEncoding encoding)
{
    ClosePending();
    detail::FileHandle file = detail::OpenTermFile(termFileName, detail::FileKind::RegularOnly);
    if (!file) {
        Parse(0, FileEncoding::Cp932);
        return LoadStatus::CannotOpen;
    }
    if (encoding == FileEncoding::Utf16 || encoding == FileEncoding::EucJp) {
        ReadWhole(file.get(), encoding);
        return LoadStatus::Loaded;
    }
    // The text waits, and so does its encoding, which the search decides
    // (it can be given up while it reads); only a mark is looked for now.
    // UTF-16 and EUC-JP, rare, are read and turned into UTF-8 at once.
    std::string head;
    detail::ReadMark(file.get(), 0, head);
    detail::EncodingDecision decision;
    const FileEncoding found = detail::DecideByMark(head, encoding, false, decision);
    if (found == FileEncoding::Utf16) {
        ReadWhole(file.get(), encoding);
        return LoadStatus::Loaded;
    }
    encoding_ = found == FileEncoding::Detect ? TextEncoding::Cp932 : decision.Text();
    pendingEncoding_ = encoding;
    // The last text's buffers stay for a later read: fresh memory costs more
    // to touch than the read itself; but a large text read whole before (a
    // UTF-16 file) does not pin its memory for searches that stream.
    ReleaseLargeBuffers();
    textSize_ = 0;
    indexed_ = false;
    entries_.clear();
    parsed_ = true;
    blanked_ = true;
    entryCount_ = 0;
    pending_ = std::move(file);
    return LoadStatus::Loaded;
}

void TermTable::ReadWhole(int fd, FileEncoding encoding)
{
    platform::FileStatus st;
    const bool sized = platform::StatusOf(fd, st) && st.size > 0;
    buffer_->Reserve(sized ? static_cast<std::size_t>(st.size) + 1 : 1 << 16, 0);
    std::size_t size = 0;
    for (;;) {
        if (size == buffer_->capacity)
            buffer_->Reserve(size + 1, size);
        const std::int64_t got =
            platform::ReadSome(fd, buffer_->data.get() + size, buffer_->capacity - size);
        if (got <= 0)
            break; // end of file, or a read error, which ends the load the same way
        size += static_cast<std::size_t>(got);
    }
    Parse(size, encoding);
}

void TermTable::ReadPending() const
{
    if (!pending_)
        return;
    auto* self = const_cast<TermTable*>(this); // the text was loaded, only not read yet
    const detail::FileHandle file = std::move(pending_);
    try {
        if (platform::SeekTo(file.get(), 0) != 0) {
            self->Parse(0, FileEncoding::Cp932);
            return;
        }
        self->ReadWhole(file.get(), pendingEncoding_);
    } catch (...) {
        self->ForgetText();
        self->entryCount_ = 0;
        throw;
    }
}

void TermTable::LoadTermBytes(std::string_view bytes, FileEncoding encoding)
{
    ClosePending();
    try {
        buffer_->Reserve(bytes.size() + 1, 0);
    } catch (...) {
        ForgetText();
        entryCount_ = 0;
        throw;
    }
    if (!bytes.empty())
        std::memcpy(buffer_->data.get(), bytes.data(), bytes.size());
    Parse(bytes.size(), encoding);
}

std::shared_ptr<const EntryFile> TermTable::ShareFile() const
{
    if (!pending_)
        return nullptr;
    return EntryFile::Share(pending_.get());
}

LoadStatus SearchTerms(const TermTable& table, SearchState& state, HitReceiver receiver,
                       SearchTextHook textFor)
{
    if (table.pending_) {
        // Streamed from the file, as the companion does: the same answers,
        // without holding the text. A read error ends the search as it
        // would have ended the load.
        const int fd = table.pending_.get();
        state.HitCount = 0;
        const LoadStatus status = platform::SeekTo(fd, 0) != 0
                                      ? LoadStatus::ReadError
                                      : detail::SearchInput(fd, state, receiver, HitDetail::Fields,
                                                            table.pendingEncoding_, textFor);
        table.encoding_ = state.Encoding;
        return status;
    }
    if (textFor.call)
        textFor.call(textFor.context, table.encoding_, state);
    const bool indexable = detail::Indexable(state.SearchText);
    if (!indexable && state.SearchText.find_first_of(" _") != std::string::npos)
        table.EnsureBlanks();
    detail::Chunk chunk{table.buffer_->data.get(), nullptr, nullptr};
    if (indexable && table.indexed_) {
        chunk.index = table.index_.get();
    } else {
        table.EnsureEntries();
        chunk.entries = &table.entries_;
    }
    // Until the underscore pass has run over the whole table, a hit's second
    // field is shown from a copy: blanks written into the text itself would
    // split the field for a later parse of the same table.
    std::string shown;
    detail::RunSearchRounds(state, table.encoding_, [&](const detail::Pass& pass) {
        pass.ScanChunk(chunk, [&](char* left, std::uint32_t leftLength, char* right,
                                  std::uint32_t rightLength) {
            std::string_view second(right, rightLength);
            if (!table.blanked_ && second.find('_') != std::string_view::npos) {
                shown.assign(second);
                detail::UnderscoresToBlanks(shown.data(), rightLength, table.encoding_);
                second = shown;
            }
            receiver(state.HitCount++, {left, leftLength}, second);
        });
    });
    return LoadStatus::Loaded;
}

} // namespace glossik
