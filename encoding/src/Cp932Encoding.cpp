/*
 * Converts between code page 932 bytes and Unicode through compiled-in tables: kSingle and kDouble
 * lead from bytes to characters, kEncode from a character to its code. A search text is put into
 * NFC first and then looked up character by character, ending either as code page bytes or, for
 * UTF-8 files, as the characters those bytes decode back to. UTF-32 input is turned into UTF-8
 * first, so both kinds of input take the same path. The functions keep no state between calls.
 */
#include "glossik/Cp932Encoding.h"
#include "glossik/Utf8Encode.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace glossik::encoding {
namespace {

#include "Cp932Tables.inc"

constexpr bool IsLead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr bool IsTrail(unsigned char b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Closes the gap between the two lead ranges: 0x81-0x9F give rows 0-30, 0xE0-0xFC give rows 31-59.
// Holds only for bytes IsLead accepts.
constexpr std::size_t LeadIndex(unsigned char lead)
{
    return lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + 0x1Fu;
}

bool IsScalarValue(char32_t c)
{
    return c < 0x110000 && (c < 0xD800 || c > 0xDFFF);
}

// Text from UTF-32, a code that is no character becoming U+FFFD.
std::string Utf8FromUtf32(std::u32string_view text)
{
    std::string utf8;
    // The replacement keeps the result valid UTF-8; one surrogate written as it is would make the
    // normalisation reject the whole text.
    for (char32_t c : text)
        glossik::AppendUtf8(IsScalarValue(c) ? c : kReplacement, utf8);
    return utf8;
}

} // namespace

char32_t DecodeAt(std::string_view cp932, std::size_t pos, std::size_t& width)
{
    const auto b = static_cast<unsigned char>(cp932[pos]);
    width = 1;
    if (!IsLead(b))
        return kSingle[b];
    // The end test must come first, as it keeps the trail test from reading past the view.
    if (pos + 1 == cp932.size() || !IsTrail(static_cast<unsigned char>(cp932[pos + 1])))
        return kReplacement;
    width = 2;
    const auto trail = static_cast<unsigned char>(cp932[pos + 1]);
    // A row has 189 cells, one for each value 0x40-0xFC, with 0x7F counted though it is no trail
    // byte. 0x81 0x60 is row 0, cell 32; 0xE0 0x40 is cell 31 * 189 = 5859.
    const char32_t c = kDouble[LeadIndex(b) * 189 + (trail - 0x40u)];
    return c ? c : kReplacement;
}

void AppendUtf8(std::string_view cp932, std::string& out)
{
    // Fits two-byte characters that become three bytes of UTF-8. Half-width katakana grow from one
    // byte to three, so the string may still have to grow.
    out.reserve(out.size() + cp932.size() * 3 / 2);
    for (std::size_t i = 0; i < cp932.size();) {
        if (static_cast<unsigned char>(cp932[i]) < 0x80) { // ASCII stands for itself
            out += cp932[i++];
            continue;
        }
        std::size_t width = 1;
        glossik::AppendUtf8(DecodeAt(cp932, i, width), out);
        i += width;
    }
}

std::string ToUtf8(std::string_view cp932)
{
    std::string out;
    AppendUtf8(cp932, out);
    return out;
}

std::u16string ToUtf16(std::string_view cp932)
{
    // Every character the code page decodes to lies in the basic plane.
    std::u16string out;
    out.reserve(cp932.size());
    for (std::size_t i = 0, width = 0; i < cp932.size(); i += width)
        out += static_cast<char16_t>(DecodeAt(cp932, i, width));
    return out;
}

int EncodeChar(char32_t c)
{
    if (c > 0xFFFF)
        return -1;
    const auto* end = std::end(kEncode);
    // The binary search needs kEncode in ascending order of unicode. A miss lands on the next
    // greater entry or on the end, hence both tests below.
    const auto* it =
        std::lower_bound(std::begin(kEncode), end, c,
                         [](const EncodeEntry& e, char32_t u) { return e.unicode < u; });
    return it != end && it->unicode == c ? it->code : -1;
}

namespace {

// Calls each(c) for every character of the text normalised to NFC; false
// when the text is not valid UTF-8.
template <class Each> bool ForEachNfc(std::string_view utf8, Each&& each)
{
    utf8proc_uint8_t* normalised = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                     static_cast<utf8proc_ssize_t>(utf8.size()), &normalised,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // The whole text is checked before each is called for the first time, so a failure leaves
    // nothing half done.
    if (length < 0)
        return false;
    // utf8proc allocates the result with malloc, so free has to release it, also when each throws.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(normalised, &std::free);
    for (utf8proc_ssize_t i = 0; i < length;) {
        utf8proc_int32_t c = 0;
        i += utf8proc_iterate(normalised + i, length - i, &c);
        each(static_cast<char32_t>(c));
    }
    return true;
}

} // namespace

std::optional<std::string> Utf8SearchTextFromUtf8(std::string_view utf8)
{
    std::string out;
    const bool valid = ForEachNfc(utf8, [&](char32_t c) {
        // Utf8FromUtf32 writes U+FFFD for a value that is no character, so such a value ends here
        // too.
        if (c == kReplacement) {
            // Stands for bytes the code page copy cannot show either.
            out += kNoCode;
            return;
        }
        const int code = EncodeChar(c);
        if (code < 0) {
            glossik::AppendUtf8(c, out); // not in the code page, but in the file it may be
            return;
        }
        // Lead byte first, as DecodeAt reads it: WAVE DASH has code 0x8160, is stored as 0x81 0x60
        // and comes back as U+FF5E. For a code below 0x100 the first byte is a mere zero and the
        // view leaves it out.
        char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        std::string_view stored =
            code < 0x100 ? std::string_view(bytes + 1, 1) : std::string_view(bytes, 2);
        std::size_t width = 0;
        const char32_t shown = DecodeAt(stored, 0, width);
        glossik::AppendUtf8(shown == kReplacement ? c : shown, out);
    });
    if (!valid)
        return std::nullopt;
    return out;
}

std::string Utf8SearchTextFromUtf32(std::u32string_view text)
{
    // The input is valid UTF-8 by now, so only a failure such as lack of memory gives the empty
    // string.
    return Utf8SearchTextFromUtf8(Utf8FromUtf32(text)).value_or(std::string());
}

bool IsUtf8Text(std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + i),
                             static_cast<utf8proc_ssize_t>(utf8.size() - i), &c);
        // Errors are negative; stopping at zero as well means the loop can't stand still. An empty
        // text passes.
        if (n <= 0)
            return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

void AppendValidUtf8(std::string_view utf8, std::string& out)
{
    out.reserve(out.size() + utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + i),
                             static_cast<utf8proc_ssize_t>(utf8.size() - i), &c);
        if (n <= 0) {
            glossik::AppendUtf8(kReplacement, out);
            // One byte only, so that a good character after a broken one is kept: 0xE3 0x41 gives
            // U+FFFD and then "A".
            ++i;
            continue;
        }
        out.append(utf8.data() + i, static_cast<std::size_t>(n));
        i += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> SearchTextFromUtf8(std::string_view utf8)
{
    // Composing comes before the lookup because a code stands for a whole character: か followed by
    // U+3099 becomes が, with the one code 0x82AA.
    utf8proc_uint8_t* normalised = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                     static_cast<utf8proc_ssize_t>(utf8.size()), &normalised,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0)
        return std::nullopt; // not UTF-8 (or out of memory, which ends the same way)
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(normalised, &std::free);
    std::string out;
    for (utf8proc_ssize_t i = 0; i < length;) {
        utf8proc_int32_t c = 0;
        i += utf8proc_iterate(normalised + i, length - i, &c);
        const int code = EncodeChar(static_cast<char32_t>(c));
        if (code < 0) {
            out += kNoCode;
        } else if (code < 0x100) {
            out += static_cast<char>(code);
        } else {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
    }
    return out;
}

std::string SearchTextFromUtf32(std::u32string_view text)
{
    return SearchTextFromUtf8(Utf8FromUtf32(text)).value_or(std::string());
}

} // namespace glossik::encoding
