// Fuzzes the UTF-8 check: the input's first two bytes say where to cut the
// rest into three pieces; the vector path fed the pieces, the portable path
// fed them too and fed the whole in one, must each say what a decoder of
// its own says after every piece.

#include "encoding/Utf8Check.h"
#include "index/CpuFeatures.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

void Require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

struct State {
    bool valid, whole, multibyte;
    bool operator==(const State&) const = default;
};

// By the ranges of the well-formed sequences: the lead, then what each byte
// after it may be.
State Decode(std::string_view s)
{
    bool multibyte = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        multibyte = true;
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            more = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            more = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            more = 3;
        else
            return {false, false, true};
        if (b == 0xE0)
            low = 0xA0;
        else if (b == 0xED)
            high = 0x9F;
        else if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
        for (int k = 1; k <= more; ++k) {
            if (i + k == s.size())
                return {true, false, true};
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < low || c > high)
                return {false, false, true};
            low = 0x80;
            high = 0xBF;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return {true, true, multibyte};
}

State Run(std::string_view bytes, std::size_t a, std::size_t b, bool portable)
{
    glossik::detail::UseInstructionSet(portable ? glossik::detail::InstructionSet::Portable
                                                : glossik::detail::InstructionSet::Widest);
    glossik::detail::Utf8Check check;
    const std::size_t ends[] = {a, b, bytes.size()};
    std::size_t from = 0;
    for (std::size_t end : ends) {
        // A buffer of its own, so that the sanitizers see a read past it.
        const std::vector<char> piece(bytes.begin() + from, bytes.begin() + end);
        check.Feed(piece.data(), piece.size());
        from = end;
        Require(State{check.Valid(), check.ValidWhole(), check.Multibyte()} ==
                Decode(bytes.substr(0, end)));
    }
    return {check.Valid(), check.ValidWhole(), check.Multibyte()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::size_t a = data[0] * bytes.size() / 255;
    std::size_t b = a + data[1] * (bytes.size() - a) / 255;
    Require(Run(bytes, a, b, false) == Run(bytes, a, b, true));
    Require(Run(bytes, 0, 0, true) == Decode(bytes));
    return 0;
}
