#pragma once
// Terms in a text: which of a glossary's entries have their source (the
// first field) somewhere in a given text. The sources are indexed once, in
// the one form the search compares in (code page 932's twin codes as one,
// UTF-8's NFC and Linux/Windows pairs as one) with the Latin letters'
// case folded; a text is put into the same form and every source found in
// it at once, whatever the number of entries.
//
// A source that begins or ends with a Latin letter or digit stands at a
// word boundary there. A source of nothing but blanks and controls is not
// indexed: it would be found in every text with a space.
//
// What is listed: every entry whose source occurs, except one all of whose
// occurrences lie inside a longer occurrence of another source (印刷ジョブ
// hides 印刷 unless 印刷 also stands alone); or, asked for, every entry that
// occurs. In the order of the first listed occurrence, then longer sources
// first, then file order.

#include "glossik/Glossary.h"
#include "glossik/OpenFile.h"
#include "glossik/TextFolds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glossik {

namespace detail {
class LongSources;
class BaseFormSources;
} // namespace detail

// Bytes of the text as it was given, before it was put into the one form.
struct TermOccurrence {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const TermOccurrence&) const = default;
};

struct ListedTerm {
    std::size_t entry = 0; // in the glossary's order
    TermOccurrence at;     // its first listed occurrence
    bool operator==(const ListedTerm&) const = default;
};

// How a text is compared with the sources beyond the one form; none of
// these by default.
struct TermIndexOptions {
    // Ways of writing taken as one, in the sources and the text alike.
    TextFolds folds = {};
    // A source is also found where its words' base forms (glossik/
    // BaseForms.h) stand in order among the text's words' base forms, as
    // 削除する in 削除しました; for a UTF-8 index (a code page 932 glossary's
    // sources given as UTF-8, as the companion does), and only while the
    // analysers run.
    bool baseForms = false;
    bool operator==(const TermIndexOptions&) const = default;
};

class TermIndex {
public:
    TermIndex();
    ~TermIndex();
    TermIndex(TermIndex&&) noexcept;
    TermIndex& operator=(TermIndex&&) noexcept;

    // How deep the walk from each character of a text goes: longer sources
    // are found by an automaton, so that a look-up costs at most this many
    // steps a byte of the text, whatever the sources.
    static constexpr std::size_t kWalkedBytes = 64;

    // Turns code page 932 text into UTF-8, appending it (encoding/'s
    // AppendUtf8: the core holds no table of the code page).
    using ToUtf8 = void (*)(std::string_view cp932, std::string& out);

    // Indexes the first field of every entry of table, in its encoding;
    // walkedBytes other than the default is for tests of the long sources.
    void Build(const EntryTable& table, std::size_t walkedBytes = kWalkedBytes);
    void Build(const EntryTable& table, const TermIndexOptions& options,
               std::size_t walkedBytes = kWalkedBytes);
    // The same, a code page 932 table's sources turned into UTF-8 first, so
    // that a text taken as Unicode is looked up, and its offsets counted, in
    // one encoding (the twin codes come out as one character).
    void BuildAsUtf8(const EntryTable& table, ToUtf8 toUtf8, const TermIndexOptions& options = {});
    TextEncoding Encoding() const { return encoding_; }

    // Every occurrence of every source in text (in Encoding()), by start,
    // then shorter first, then file order.
    void
    ForEachOccurrence(std::string_view text,
                      const std::function<void(std::size_t entry, TermOccurrence)>& take) const;
    // The listing above; all lists every entry that occurs, at its first
    // occurrence.
    std::vector<ListedTerm> List(std::string_view text, bool all = false) const;

    // Memory held by the index, not counting the entries it was built from.
    std::size_t ReservedBytes() const;

    // The index as bytes, for a cache, and back from them: false, and an
    // empty index, for bytes that are not an index of `entries` entries
    // whose slots are sorted and in bounds (a cache must never be trusted).
    void AppendBytes(std::string& out) const;
    bool FromBytes(std::string_view bytes, std::size_t entries);

private:
    struct Prepared;
    void BuildFrom(const EntryTable& table, const TermIndexOptions& options,
                   std::size_t walkedBytes, ToUtf8 toUtf8);
    template <class Take> void Scan(const Prepared& text, Take&& take) const;

    TextEncoding encoding_ = TextEncoding::Cp932;
    TextFolds folds_;
    // The sources' base forms, with baseForms.
    std::unique_ptr<detail::BaseFormSources> baseForms_;
    // The sources in the one form, folded, sorted, one after another: slot
    // i's are [starts_[i], starts_[i + 1]).
    std::string bytes_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> entries_; // each slot's entry
    std::vector<std::uint8_t> edges_;    // each slot's word-boundary needs
    // The slots whose first byte is b: [firstByte_[b], firstByte_[b + 1]).
    std::array<std::uint32_t, 257> firstByte_{};
    std::size_t walked_ = kWalkedBytes;
    std::unique_ptr<detail::LongSources> long_;
};

// A glossary's entries and the index of their sources, kept from look-up to
// look-up while the file stays the same (its identity, as a term table
// judges it), and read and built again as soon as it changes.
class KeptTermIndex {
public:
    // Reads the named glossary's entries into a table.
    using Reader = std::function<LoadStatus(EntryTable& table)>;

    // The index of the named file: the kept one while the file is unchanged,
    // else read by read and built; built again from the kept entries when
    // options change. What read returns; on anything but Loaded nothing is
    // kept.
    LoadStatus Refresh(const std::string& name, const Reader& read,
                       const TermIndexOptions& options = {});
    const EntryTable& Entries() const { return entries_; }
    const TermIndex& Index() const { return index_; }
    // Whether the last Refresh read the file again.
    bool Rebuilt() const { return rebuilt_; }
    // From now on a code page 932 glossary's index is built in UTF-8
    // (TermIndex::BuildAsUtf8); at the next read.
    void IndexAsUtf8(TermIndex::ToUtf8 toUtf8) { toUtf8_ = toUtf8; }

private:
    void BuildIndex(const TermIndexOptions& options);

    std::string name_;
    detail::FileIdentity identity_;
    EntryTable entries_;
    TermIndex index_;
    TermIndexOptions options_;
    bool rebuilt_ = false;
    TermIndex::ToUtf8 toUtf8_ = nullptr;
};

// Reads a glossary's entries in any of its forms into table, as the search
// reads them (TBX in the languages tbx names, in UTF-8). CannotOpen or
// ReadError with errno set; for TBX, ReadError with what is wrong in reason.
LoadStatus ReadGlossaryEntries(const std::string& name, GlossaryFormat format, EntryTable& table,
                               FileEncoding encoding = FileEncoding::Detect,
                               const TbxOptions& tbx = {}, std::string* reason = nullptr);
// The same from bytes already read (standard input).
LoadStatus ReadGlossaryEntryBytes(std::string_view bytes, GlossaryFormat format, EntryTable& table,
                                  FileEncoding encoding = FileEncoding::Detect,
                                  const TbxOptions& tbx = {}, std::string* reason = nullptr);

} // namespace glossik
