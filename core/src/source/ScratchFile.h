#pragma once
// An unnamed scratch file in TMPDIR (or /tmp) that vanishes with the
// process, however it ends: where the streaming search keeps what input read
// once (a pipe) cannot give again. Written through a buffer, read back from
// its start.
//
// One error rule for every writer: the first failed write is kept, with its
// errno (EIO when the system named none), every later write fails the same
// way, and Error() tells it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace glossik::detail {

class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // False with errno set when none can be made.
    bool Open();
    // Closes and so removes the file; Open makes a new one.
    void Close();
    int Descriptor() const;

    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // The errno of the first failed write, or 0.
    int Error() const { return error_; }

    // Writes out what the buffer holds; false with errno set.
    bool Flush();
    // size bytes of the file from offset, as written out so far; false with
    // errno set (EIO when the file is shorter).
    bool ReadAt(std::uint64_t offset, std::size_t size, std::string& out) const;
    bool ReadBack(std::size_t size, std::string& out) const { return ReadAt(0, size, out); }

    // Empties the file for writing from its start again.
    bool Truncate();
    // Done writing: flushed, and read from its start. False with errno set.
    bool Rewind();

private:
    bool Failed();

    std::FILE* file_ = nullptr;
    int error_ = 0;
};

} // namespace glossik::detail
