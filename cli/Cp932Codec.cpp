/*
 * Converts text between UTF-8 and code page 932 in both directions, with one iconv descriptor per
 * direction, opened by the constructor and closed by the destructor. Either open can fail on its
 * own, so IsValid has to hold before anything is converted. FromUtf8 gives up on the whole text at
 * the first failure, while AppendUtf8 replaces what it cannot read and carries on.
 */
#include "Cp932Codec.h"

#include <cerrno>
#include <iconv.h>

namespace glossik::cli {
namespace {

const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

iconv_t Handle(void* h)
{
    return static_cast<iconv_t>(h);
}

} // namespace

Cp932Codec::Cp932Codec()
    : toCp932_(iconv_open("CP932", "UTF-8")), fromCp932_(iconv_open("UTF-8", "CP932"))
{
}

Cp932Codec::~Cp932Codec()
{
    if (Handle(toCp932_) != kInvalid)
        iconv_close(Handle(toCp932_));
    if (Handle(fromCp932_) != kInvalid)
        iconv_close(Handle(fromCp932_));
}

bool Cp932Codec::IsValid() const
{
    return Handle(toCp932_) != kInvalid && Handle(fromCp932_) != kInvalid;
}

std::optional<std::string> Cp932Codec::FromUtf8(std::string_view utf8)
{
    // Twice the input and four bytes more: a three-byte kana gets 10 bytes, uses 2, and the final
    // resize drops the other 8.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    // Back to the initial state, as a failed call may have left the descriptor midway.
    iconv(Handle(toCp932_), nullptr, nullptr, nullptr, nullptr);
    if (iconv(Handle(toCp932_), &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(Handle(toCp932_), nullptr, nullptr, &o, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

void Cp932Codec::AppendUtf8(std::string_view cp932, std::string& out)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    char* in = const_cast<char*>(cp932.data());
    std::size_t inLeft = cp932.size();
    iconv(Handle(fromCp932_), nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        const std::size_t start = out.size();
        out.resize(start + inLeft * 3 + 3);
        char* o = out.data() + start;
        std::size_t outLeft = inLeft * 3 + 3;
        const std::size_t r = iconv(Handle(fromCp932_), &in, &inLeft, &o, &outLeft);
        // What was converted before a bad byte stays in out.
        out.resize(out.size() - outLeft);
        if (r == static_cast<std::size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
            out += kReplacement;
            // iconv stops at the start of the bad sequence, so without this step the loop would
            // never end.
            ++in;
            --inLeft;
            iconv(Handle(fromCp932_), nullptr, nullptr, nullptr, nullptr);
        } else if (r == static_cast<std::size_t>(-1)) {
            break; // E2BIG cannot happen: three bytes out per byte in is enough
        }
    }
}

} // namespace glossik::cli
