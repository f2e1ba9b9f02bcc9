// Fuzzes the TBX reader. Input: one byte P (the piece size the text is fed
// in, 1 to 256 bytes), then the text. Fed whole and fed in pieces, the
// reader must hand on the same entries and end the same way, and every
// entry must keep the reader's rules: two fields with no white space at
// either end, within the bounds on a term's and a note's length.

#include "formats/TbxReader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    return !text.empty() && !blank(text.front()) && !blank(text.back());
}

class Collect final : public glossik::EntrySink {
public:
    void Add(std::string_view first, std::string_view second, std::string_view comment) override
    {
        Require(Trimmed(first) && Trimmed(second));
        Require(first.size() <= glossik::detail::TbxLimits::kText &&
                second.size() <= glossik::detail::TbxLimits::kText);
        Require(comment.empty() || Trimmed(comment));
        entries.push_back(std::string(first) + '\0' + std::string(second) + '\0' +
                          std::string(comment));
    }
    std::vector<std::string> entries;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t piece = std::size_t{data[0]} + 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    Collect whole;
    std::string wholeError;
    const glossik::LoadStatus wholeStatus = glossik::ReadTbxBytes(text, {}, whole, wholeError);

    Collect pieces;
    std::string piecesError;
    std::size_t done = 0;
    const glossik::LoadStatus piecesStatus = glossik::detail::ReadTbx(
        [&](char* dst, std::size_t max) {
            const std::size_t n = std::min({max, piece, text.size() - done});
            std::memcpy(dst, text.data() + done, n);
            done += n;
            return static_cast<std::int64_t>(n);
        },
        {}, pieces, piecesError);

    Require(wholeStatus == piecesStatus);
    Require(whole.entries == pieces.entries);
    Require(wholeStatus == glossik::LoadStatus::Loaded || !wholeError.empty());
    return 0;
}
