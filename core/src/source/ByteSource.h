#pragma once
// The term file as a stream of bytes, whatever it is: a regular file from
// any offset, its holes (which read as zero bytes) each handed on as a
// single zero byte, as a run of zero bytes means no more than one; anything
// else (a pipe, a FIFO, a terminal, a device) from where it stands, once;
// or bytes held in memory, read as a regular file is (HoldBytes).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "source/HeldBytes.h"

namespace glossik::detail {

class TextConverter;

class ByteSource {
public:
    // fd -1: no file, only the bytes put back (PutBack) or held (HoldBytes).
    explicit ByteSource(int fd);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Whether the input can be read again from an earlier offset.
    bool Regular() const { return regular_; }
    // A regular file's size when it was opened; -1 for other input.
    std::int64_t Size() const { return size_; }
    // The file offset of the next byte Read returns (for other input, the
    // bytes read so far).
    std::int64_t Position() const { return pos_; }

    bool Seek(std::int64_t offset);

    // Whether the last Read returned a stand-in for a hole, not file bytes.
    bool Substituted() const { return substituted_; }

    // Fills up to max bytes at dst; 0 at the end of the file, -1 on an error
    // (errno tells which).
    std::int64_t Read(char* dst, std::size_t max);

    // For input read once: bytes already taken from it, handed out again
    // before the rest, which is then read once too.
    void PutBack(HeldBytes prefix);
    // The same for bytes a caller took from it before handing it over (none:
    // nothing changes).
    void PutBackTaken(std::string_view taken)
    {
        if (taken.empty())
            return;
        HeldBytes bytes;
        bytes.Append(taken);
        PutBack(std::move(bytes));
    }
    // Reads bytes instead of a file, from any offset, as a regular file.
    void HoldBytes(HeldBytes bytes);
    // Hands out every byte as the file holds it, a hole's zero bytes
    // included.
    void KeepHoles() { holes_ = false; }
    // Hands out the file's text (UTF-16, EUC-JP), from where it stands, as UTF-8 (a
    // stream read once, like a pipe) through converter, after what was put
    // back (converted already).
    void ConvertText(std::unique_ptr<TextConverter> converter);
    int Descriptor() const { return fd_; }
    // A flag another thread may set: every Read after it fails with
    // ECANCELED.
    void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }

private:
    std::int64_t FindData();
    std::int64_t FindHole();
    std::int64_t ReadConverted(char* dst, std::size_t max);

    int fd_;
    bool regular_ = false;
    std::int64_t size_ = -1;
    bool holes_ = false;
    bool substituted_ = false;
    std::int64_t pos_ = 0;
    std::int64_t nextHole_ = -1;
    HeldBytes held_;
    std::size_t heldAt_ = 0;                 // of bytes put back, those handed out
    bool holding_ = false;                   // held_ stands for a regular file
    std::unique_ptr<TextConverter> convert_; // converting: what it gives is UTF-8
    std::string converted_;                  // converted, not handed out yet
    std::size_t convertedAt_ = 0;
    bool rawEnded_ = false;
    const std::atomic<bool>* cancel_ = nullptr;
};

} // namespace glossik::detail
