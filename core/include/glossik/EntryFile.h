#pragma once
// A term file kept open so that a search's hits can be read back from
// their places (HitPlace) when they are shown, instead of being held: a
// million hits then cost a few words each. The file stays the one the
// search read, whatever becomes of its name meanwhile.

#include "glossik/OpenFile.h"
#include "glossik/TermSearch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace glossik {

class EntryFile {
public:
    // How a place's bytes make an entry: a term file's two fields, or a
    // tab-separated glossary's line.
    enum class Form { Term, Tab };

    // At most this many files are kept open at once for reading hits back,
    // however many glossaries a search goes through, and never more than a
    // quarter of the process's descriptor limit (a limit of 64 that cannot
    // be raised keeps 16): past it a glossary's hits come with their
    // fields, and descriptors never run out.
    static constexpr int kMostShared = 64;

    // A second descriptor of the open file fd, kept for reading hits back;
    // null when as many as may be are kept already or it cannot be had.
    static std::shared_ptr<const EntryFile> Share(int fd, Form form = Form::Term);

    explicit EntryFile(detail::FileHandle file, Form form = Form::Term);
    ~EntryFile();
    EntryFile(const EntryFile&) = delete;
    EntryFile& operator=(const EntryFile&) = delete;

    // The entry at place as a search hands on its fields (the second with
    // blanks for underscores), its bytes in buffer. False when the bytes
    // there are no longer the entry that was found (the file was changed
    // where it stands: any byte of the entry) or cannot be read. Safe to
    // call from any thread: it reads at the place, never moving the
    // descriptor's position.
    // A tab-separated line's comment goes to comment, when given.
    bool Read(HitPlace place, TextEncoding encoding, std::string& buffer, std::string_view& left,
              std::string_view& right, std::string_view* comment = nullptr) const;

    // The check of an entry for HitPlace: a hash of all its bytes at the
    // place (a term file's from its first field to the end of its second,
    // a tab-separated line without its line feed), taken before or after
    // the underscore pass of its second field (Read accepts either). Any
    // change to those bytes shows, wherever it falls.
    static std::uint32_t Check(std::string_view entry);

private:
    detail::FileHandle file_;
    Form form_;
};

} // namespace glossik
