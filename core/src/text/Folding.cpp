/*
 * Rewrites UTF-8 or code page 932 text so that chosen differences of width, small kana, hiragana
 * and katakana, final long marks and letter case vanish, maps offsets in such a copy back to the
 * text it came from, and lists the characters that may stand behind a folded one. Text is first
 * brought to its one form, then folded character by character by the function for its encoding,
 * and lowered last. The two encodings have parallel helpers that follow the same rules, so a rule
 * changed in one needs its counterpart changed too. The only state kept between calls is the table
 * cache in VariantsOf, guarded by a mutex.
 */
#include "text/Folding.h"

#include "text/TextRules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace glossik::detail::folding {
namespace {

using Runs = std::vector<FoldedCopy::Run>;

// Half-width katakana U+FF61-FF9F as full-width characters, and the code
// page's half-width bytes 0xA1-0xDF as its double-byte codes; a lone sound
// mark becomes the spacing one (゛ ゜).
constexpr std::array<char16_t, 63> kHalfWidth{
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
// In the same order as kHalfWidth, so that one index names the same character in both: byte 0xB6
// (ｶ) is entry 21, 0x834A here and 0x30AB there. JoinedCp932 relies on this when it turns a byte
// into the matching U+FF61-FF9F letter.
constexpr std::array<std::uint16_t, 63> kHalfWidthCp932{
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348,
    0x8383, 0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A,
    0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360,
    0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374,
    0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B};

// Full-width ASCII U+FF01-FF5E in the code page (twins under the code the
// one form keeps are looked up as that code).
constexpr std::array<std::uint16_t, 94> kFullWidthCp932{
    0x8149, 0xEEFC, 0x8194, 0x8190, 0x8193, 0x8195, 0xEEFB, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143,
    0x817C, 0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257,
    0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262, 0x8263,
    0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F,
    0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x816D, 0x815F,
    0x816E, 0x814F, 0x8151, 0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287, 0x8288,
    0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293, 0x8294,
    0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160};

// The width fold leaves the full-width underscore alone in both encodings: FoldUtf8 passes over
// U+FF3F, and AsciiOf answers 0 for 0x8151.
constexpr char kUnderscore = '_';

// A half-width letter and a following sound mark (U+FF9E or FF9F, the code
// page's 0xDE or 0xDF) as one full-width character: 0 when they make none.
char16_t Joined(char16_t halfWidth, bool semiVoiced)
{
    // Only ﾊ to ﾎ take the semi-voiced mark. Their full-width forms stand in threes (plain,
    // voiced, semi-voiced), hence the step of 3: ﾌ, U+FF8C, gives 0x30D1 + 2 * 3 = 0x30D7, プ.
    if (semiVoiced)
        return halfWidth >= 0xFF8A && halfWidth <= 0xFF8E
                   ? static_cast<char16_t>(0x30D1 + (halfWidth - 0xFF8A) * 3)
                   : 0;
    // The voiced forms of ｦ, ｳ and ﾜ do not follow their plain letters, so the + 1 used for the
    // other letters would give a wrong one: ウ + 1 is ェ, not ヴ.
    if (halfWidth == 0xFF66)
        return 0x30FA;
    if (halfWidth == 0xFF73)
        return 0x30F4;
    if (halfWidth == 0xFF9C)
        return 0x30F7;
    if ((halfWidth >= 0xFF76 && halfWidth <= 0xFF84) ||
        (halfWidth >= 0xFF8A && halfWidth <= 0xFF8E))
        return static_cast<char16_t>(kHalfWidth[halfWidth - 0xFF61] + 1);
    return 0;
}

std::uint16_t JoinedCp932(unsigned char halfWidth, bool semiVoiced)
{
    // ヷ and ヺ have no code in the code page: they stay two characters.
    if (halfWidth == 0xA6 || halfWidth == 0xDC)
        return 0;
    const char16_t joined = Joined(static_cast<char16_t>(0xFF61 + (halfWidth - 0xA1)), semiVoiced);
    if (joined == 0)
        return 0;
    // ヴ stands apart in the code page as well. Elsewhere the voiced code is one above the plain
    // one and the semi-voiced two above: ﾊ is 0x836E, so with its mark it becomes 0x8370, パ.
    return joined == 0x30F4 ? 0x8394
                            : static_cast<std::uint16_t>(kHalfWidthCp932[halfWidth - 0xA1] +
                                                         (semiVoiced ? 2 : 1));
}

// Leaves out the middle dot U+30FB and both long marks. The long marks must stay out because
// FoldUtf8Text tells a letter, which carries a word on, from a mark, which may only trail it.
bool IsKatakana(char32_t c)
{
    return (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x31F0 && c <= 0x31FF) ||
           (c >= 0xFF66 && c <= 0xFF9D && c != 0xFF70);
}

bool IsLongMark(char32_t c)
{
    return c == 0x30FC || c == 0xFF70;
}

// small: ァィゥェォャュョヮ and their hiragana and half-width forms (ッ, っ
// and ｯ aside) as full-size.
char32_t FullSize(char32_t c)
{
    switch (c) {
    case 0x3041:
    case 0x3043:
    case 0x3045:
    case 0x3047:
    case 0x3049:
    case 0x3083:
    case 0x3085:
    case 0x3087:
    case 0x308E:
    case 0x30A1:
    case 0x30A3:
    case 0x30A5:
    case 0x30A7:
    case 0x30A9:
    case 0x30E3:
    case 0x30E5:
    case 0x30E7:
    case 0x30EE:
        return c + 1;
    // The half-width letters reach this switch only when the width fold is off; with it on, they
    // are full-width already.
    case 0xFF67:
    case 0xFF68:
    case 0xFF69:
    case 0xFF6A:
    case 0xFF6B:
        return c + 10; // ｱ-ｵ
    case 0xFF6C:
    case 0xFF6D:
    case 0xFF6E:
        return c + 0x28; // ﾔ-ﾖ
    default:
        return c;
    }
}

char32_t Katakana(char32_t c)
{
    if (c >= 0x3041 && c <= 0x3096)
        return c + 0x60;
    if (c == 0x309D || c == 0x309E)
        return c + 0x60;
    return c;
}

// One character's fold but for the long-vowel rule; used says how many
// bytes of the text it took (a half-width letter may take its sound mark).
char32_t FoldUtf8(char32_t c, const unsigned char* next, std::size_t left, const TextFolds& folds,
                  std::size_t& used)
{
    used = 3;
    // Width goes first because it yields the full-width letters the later steps work on: with
    // width, small and kana all on, ｧ becomes ァ and then ア, while ぁ becomes あ and then ア.
    if (folds.width) {
        if (c >= 0xFF01 && c <= 0xFF5E && c != 0xFF3F) {
            c -= 0xFEE0;
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            const auto half = static_cast<char16_t>(c);
            c = kHalfWidth[half - 0xFF61];
            // The mark is recognised by its bytes, EF BE 9E or EF BE 9F. When the two join, used
            // becomes 6 so that the caller steps over the mark; when they do not, as in ｱﾞ, the
            // mark is left for the caller's next round, where it becomes ゛.
            if (left >= 3 && next[0] == 0xEF && next[1] == 0xBE &&
                (next[2] == 0x9E || next[2] == 0x9F))
                if (const char16_t joined = Joined(half, next[2] == 0x9F)) {
                    c = joined;
                    used = 6;
                }
        }
    }
    if (folds.small)
        c = FullSize(c);
    if (folds.kana)
        c = Katakana(c);
    return c;
}

// The character at i, when it is one the folds may change (U+3000-FFFF
// under lead bytes 0xE3 or 0xEF); 0 otherwise.
char32_t FoldableAt(const unsigned char* p, std::size_t i, std::size_t size)
{
    // A sequence cut off by the end of the text or with a wrong continuation byte also gives 0, so
    // callers can take 0 as "copy it as it stands". E3 81 82 gives U+3042, あ.
    if ((p[i] != 0xE3 && p[i] != 0xEF) || i + 2 >= size || (p[i + 1] & 0xC0) != 0x80 ||
        (p[i + 2] & 0xC0) != 0x80)
        return 0;
    return static_cast<char32_t>((p[i] & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
}

// Knows only the one-byte and three-byte forms, so c must be ASCII or from U+0800 up. The folds
// yield ASCII or kana and similar characters beyond U+3000; MakeVariants encodes the two-byte
// range itself.
void PutUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// Appends the fold of text to out and, when runs is given, records where the lengths part.
// afterKatakana says whether the word being copied has had a katakana letter with nothing but long
// marks since; it is judged on folded characters, so with the kana fold on hiragana counts as
// well.
void FoldUtf8Text(std::string_view text, const TextFolds& folds, std::string& out, Runs* runs)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    bool afterKatakana = false;
    for (std::size_t i = 0; i < size;) {
        // Runs of bytes no fold touches are copied as they stand.
        std::size_t plain = i;
        while (plain < size && p[plain] != 0xE3 && p[plain] != 0xEF)
            ++plain;
        if (plain != i) {
            out.append(text.data() + i, plain - i);
            afterKatakana = false;
            i = plain;
            continue;
        }
        const char32_t c = FoldableAt(p, i, size);
        if (c == 0) {
            // Only the lead byte is copied here. The bytes after it are taken up by later rounds,
            // so malformed text passes through unchanged and the loop still moves on.
            out += static_cast<char>(p[i++]);
            afterKatakana = false;
            continue;
        }
        std::size_t used = 3;
        const char32_t folded = FoldUtf8(c, p + i + 3, size - i - 3, folds, used);
        // A long mark is dropped only at the end of a katakana word. In コーヒー the first mark is
        // followed by ヒ and stays; the second meets the end of the text and goes, leaving コーヒ. The
        // whole row of marks is looked past first, so that ーー before a letter stays complete.
        if (folds.longVowel && IsLongMark(folded) && afterKatakana) {
            std::size_t end = i + 3;
            char32_t next = 0;
            while (end < size && IsLongMark(next = FoldableAt(p, end, size)))
                end += 3;
            std::size_t nextUsed = 0;
            // The next character is folded before it is judged, so the word goes on in the sense
            // of the folded text. When the marks reach the end of the text, next still holds the
            // last mark, which is why end < size is tested first.
            const bool wordGoesOn =
                end < size && next != 0 &&
                IsKatakana(FoldUtf8(next, p + end + 3, size - end - 3, folds, nextUsed));
            if (!wordGoesOn) {
                // An empty run: these bytes of the text have no bytes in the copy. For コーヒー it is
                // 9 to 12 in the text and 9 to 9 in the copy.
                if (runs)
                    runs->push_back({i, end, out.size(), out.size()});
                i = end;
                afterKatakana = false;
                continue;
            }
        }
        const std::size_t at = out.size();
        if (folded == c && used == 3)
            out.append(text.data() + i, 3);
        else
            PutUtf8(folded, out);
        // Only a change of length needs a run; between runs both sides advance in step. Ａ (3 bytes
        // to 1) and ｶﾞ (6 to 3) get one, ｱ to ア (3 to 3) does not.
        if (runs && out.size() - at != used)
            runs->push_back({i, i + used, at, out.size()});
        // A long mark that stays leaves the flag as it was, so the next mark of a row is still
        // seen as part of the same word.
        if (!IsLongMark(folded))
            afterKatakana = IsKatakana(folded);
        i += used;
    }
}

// The code page's codes: hiragana 0x829F-0x82F1, katakana 0x8340-0x8396
// without 0x837F.
bool IsKatakanaCp932(unsigned code)
{
    return (code >= 0x8340 && code <= 0x8396 && code != 0x837F) ||
           (code >= 0xA6 && code <= 0xDD && code != 0xB0);
}

bool IsLongMarkCp932(unsigned code)
{
    return code == 0x815B || code == 0xB0;
}

unsigned FullSizeCp932(unsigned code)
{
    switch (code) {
    case 0x829F:
    case 0x82A1:
    case 0x82A3:
    case 0x82A5:
    case 0x82A7:
    case 0x82E1:
    case 0x82E3:
    case 0x82E5:
    case 0x82EC:
    case 0x8340:
    case 0x8342:
    case 0x8344:
    case 0x8346:
    case 0x8348:
    case 0x8383:
    case 0x8385:
    case 0x8387:
    case 0x838E:
        return code + 1;
    case 0xA7:
    case 0xA8:
    case 0xA9:
    case 0xAA:
    case 0xAB:
        return code + 10; // ｱ-ｵ
    case 0xAC:
    case 0xAD:
    case 0xAE:
        return code + 0x28; // ﾔ-ﾖ
    default:
        return code;
    }
}

unsigned KatakanaCp932(unsigned code)
{
    // Trail bytes skip 0x7F, so from む on the distance grows by one: 0x82DD (み) gives 0x837E, and
    // 0x82DE (む) gives 0x8380.
    if (code >= 0x829F && code <= 0x82F1) {
        const unsigned k = code - 0x829F;
        return 0x8340 + k + (k >= 0x3F ? 1 : 0);
    }
    if (code == 0x8154 || code == 0x8155)
        return code - 2; // ゝゞ to ヽヾ
    return code;
}

// The full-width ASCII character a double-byte code stands for, or 0.
char AsciiOf(unsigned code)
{
    // Digits and letters lie in three even stretches and are computed; codes in the gaps between
    // them, such as 0x8259, stand for nothing. Only the punctuation needs the table search below.
    if (code >= 0x824F && code <= 0x829A) {
        if (code <= 0x8258)
            return static_cast<char>('0' + (code - 0x824F));
        if (code >= 0x8260 && code <= 0x8279)
            return static_cast<char>('A' + (code - 0x8260));
        if (code >= 0x8281)
            return static_cast<char>('a' + (code - 0x8281));
        return 0;
    }
    const unsigned lead = code >> 8;
    if (lead != 0x81 && lead != 0xEE && lead != 0xFA)
        return 0;
    if (code == 0xFA57) // ＂'s twin
        return '"';
    if (code == 0xFA56) // ＇'s
        return '\'';
    // The index is the distance from '!': 0x817B is entry 10, so it gives 0x21 + 10 = 0x2B, '+'.
    for (std::size_t k = 0; k < kFullWidthCp932.size(); ++k)
        if (kFullWidthCp932[k] == code) {
            const char ascii = static_cast<char>(0x21 + k);
            return ascii == kUnderscore ? 0 : ascii;
        }
    return 0;
}

// One character's fold in the code page, its code (one byte when under
// 0x100) and how many bytes it took.
unsigned FoldCp932(unsigned code, const unsigned char* next, std::size_t left,
                   const TextFolds& folds, std::size_t width, std::size_t& used)
{
    used = width;
    if (folds.width) {
        // A single byte in this range is a half-width character, and so is a 0xDE or 0xDF right
        // after it, since neither is a lead byte. B6 DE joins into 0x834B, ガ.
        if (width == 1 && code >= 0xA1 && code <= 0xDF) {
            const auto half = static_cast<unsigned char>(code);
            code = kHalfWidthCp932[half - 0xA1];
            if (left >= 1 && (next[0] == 0xDE || next[0] == 0xDF))
                if (const std::uint16_t joined = JoinedCp932(half, next[0] == 0xDF)) {
                    code = joined;
                    used = 2;
                }
        } else if (width == 2 && code >= 0x8140) {
            if (const char ascii = AsciiOf(code))
                code = static_cast<unsigned char>(ascii);
        }
    }
    if (folds.small)
        code = FullSizeCp932(code);
    if (folds.kana)
        code = KatakanaCp932(code);
    return code;
}

// Only double-byte characters under these lead bytes, and the half-width
// katakana, fold (the twins are already under one code).
bool MayFoldCp932(unsigned char b)
{
    return b == 0x81 || b == 0x82 || b == 0x83 || b == 0xEE || b == 0xFA ||
           (b >= 0xA1 && b <= 0xDF);
}

// The same walk as FoldUtf8Text, with characters of one or two bytes. Twins must already be under
// their kept code, since most of the fold tables know only that one.
void FoldCp932Text(std::string_view text, const TextFolds& folds, std::string& out, Runs* runs)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    bool afterKatakana = false;
    auto at = [&](std::size_t i, std::size_t& width) -> unsigned {
        // A lead byte at the very end has no trail byte and counts as a single byte, so the read
        // of p[i + 1] stays inside the text and the byte is copied as it is.
        width = cp932::IsLeadByte(p[i]) && i + 1 < size ? 2 : 1;
        return width == 2 ? static_cast<unsigned>(p[i] << 8 | p[i + 1]) : p[i];
    };
    for (std::size_t i = 0; i < size;) {
        std::size_t width = 0;
        const unsigned code = at(i, width);
        if (!MayFoldCp932(p[i])) {
            out.append(text.data() + i, width);
            afterKatakana = false;
            i += width;
            continue;
        }
        std::size_t used = width;
        const unsigned folded =
            FoldCp932(code, p + i + width, size - i - width, folds, width, used);
        if (folds.longVowel && IsLongMarkCp932(folded) && afterKatakana) {
            std::size_t end = i + used;
            unsigned next = 0;
            std::size_t nextWidth = 0;
            while (end < size && IsLongMarkCp932(next = at(end, nextWidth)))
                end += nextWidth;
            std::size_t nextUsed = 0;
            const bool wordGoesOn =
                end < size &&
                IsKatakanaCp932(FoldCp932(next, p + end + nextWidth, size - end - nextWidth, folds,
                                          nextWidth, nextUsed));
            if (!wordGoesOn) {
                if (runs)
                    runs->push_back({i, end, out.size(), out.size()});
                i = end;
                afterKatakana = false;
                continue;
            }
        }
        const std::size_t start = out.size();
        if (folded >= 0x100) {
            out += static_cast<char>(folded >> 8);
            out += static_cast<char>(folded & 0xFF);
        } else {
            out += static_cast<char>(folded);
        }
        // Lengths part in other places than in UTF-8: ｱ grows from one byte to two and gets a run,
        // while ｶﾞ takes two bytes before and after and gets none.
        if (runs && out.size() - start != used)
            runs->push_back({i, i + used, start, out.size()});
        if (!IsLongMarkCp932(folded))
            afterKatakana = IsKatakanaCp932(folded);
        i += used;
    }
}

// Letter case comes last so that letters made by the width fold are lowered too: Ａ becomes A, then
// a. Lowering works in place and keeps every length, so the runs recorded before it still hold.
void FoldText(std::string_view text, TextEncoding encoding, const TextFolds& folds,
              std::string& out, Runs* runs)
{
    // out may already hold earlier text, as AppendFolded allows; only what is added from here on
    // is lowered.
    const std::size_t from = out.size();
    if (encoding == TextEncoding::Utf8)
        FoldUtf8Text(text, folds, out, runs);
    else
        FoldCp932Text(text, folds, out, runs);
    if (folds.letterCase)
        detail::LowerInPlace(out.data() + from, out.size() - from, encoding);
}

} // namespace

// Brings the text to its one form before folding, so that spellings that form treats as equal also
// fold alike. A copy is made only when something in the text would change; otherwise the text is
// folded directly. Nothing here keeps offsets, for which FoldedCopy is needed.
void AppendFolded(std::string_view text, TextEncoding encoding, const TextFolds& folds,
                  std::string& out)
{
    if (encoding == TextEncoding::Utf8) {
        if (forms::NextChange(text.data(), 0, text.size()) == text.size())
            FoldText(text, encoding, folds, out, nullptr);
        else
            FoldText(forms::Canonical(text), encoding, folds, out, nullptr);
        return;
    }
    if (cp932::HoldsTwin(text)) {
        std::string copy(text);
        cp932::CanonicalInPlace(copy.data(), copy.size());
        FoldText(copy, encoding, folds, out, nullptr);
        return;
    }
    FoldText(text, encoding, folds, out, nullptr);
}

std::string Folded(std::string_view text, TextEncoding encoding, const TextFolds& folds)
{
    std::string out;
    out.reserve(text.size());
    AppendFolded(text, encoding, folds, out);
    return out;
}

// May be called again on the same object, as the results of the last call are cleared first.
// twins_ is left as it was when the text holds no twin, so it is used only when CanonicalCopy says
// it wrote there.
void FoldedCopy::Make(std::string_view text, TextEncoding encoding, const TextFolds& folds)
{
    copy_.clear();
    runs_.clear();
    viaCanonical_ = false;
    std::string_view from = text;
    if (encoding == TextEncoding::Utf8) {
        viaCanonical_ = canonical_.Make(text);
        if (viaCanonical_)
            from = canonical_.Text();
    } else if (cp932::CanonicalCopy(text, twins_)) {
        from = twins_; // the same lengths: offsets hold
    }
    copy_.reserve(from.size());
    FoldText(from, encoding, folds, copy_, &runs_);
}

// Finds the offset in the text for one in the copy. The runs are recorded from left to right, so
// their copyEnd never falls and a binary search works. An empty run ends at its own offset and is
// therefore passed over: in コーヒー, copy offset 9 gives 12, after the dropped mark.
std::size_t FoldedCopy::ToFile(std::size_t copyOffset) const
{
    // The first run that ends past the offset; the offset lies in it or
    // before it, after the one before.
    const auto it = std::upper_bound(runs_.begin(), runs_.end(), copyOffset,
                                     [](std::size_t x, const Run& r) { return x < r.copyEnd; });
    std::size_t offset;
    // Inside a run there is no matching byte, so every offset in it gives the start of the
    // characters the run came from.
    if (it != runs_.end() && it->copy <= copyOffset) {
        offset = it->file;
    } else if (it == runs_.begin()) {
        offset = copyOffset;
    } else {
        // Past a run the two sides advance together again: after Ａ at the start, copied as one
        // byte, copy offset 4 gives 3 + (4 - 1) = 6.
        const Run& before = *(it - 1);
        offset = before.fileEnd + (copyOffset - before.copyEnd);
    }
    // The runs lead back only to the text that was folded. When that was the canonical UTF-8 copy,
    // a second step leads from there to the original.
    return viaCanonical_ ? canonical_.ToFile(offset) : offset;
}

namespace {

using VariantTable =
    std::vector<std::pair<std::string, std::string>>; // fold's first character, source

// Goes by the lead byte alone: a stray continuation byte counts as one, and a character cut off by
// the end gives only the bytes there are.
std::size_t FirstCharLength(std::string_view text, TextEncoding encoding)
{
    if (text.empty())
        return 0;
    const auto b = static_cast<unsigned char>(text[0]);
    if (encoding == TextEncoding::Cp932)
        return cp932::IsLeadByte(b) && text.size() > 1 ? 2 : 1;
    const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return std::min(n, text.size());
}

// Every character the folds may change, each as its fold's first character
// and its own bytes.
VariantTable MakeVariants(TextEncoding encoding, const TextFolds& folds)
{
    VariantTable table;
    // Files source under the first character of withMark's fold, and skips what the folds leave
    // alone. The two differ for a letter with its sound mark: with the width fold, ｶﾞ gives ガ, so
    // ｶ is listed as a character text folding to ガ may start with.
    auto add = [&](const std::string& source, const std::string& withMark) {
        const std::string folded = Folded(withMark, encoding, folds);
        const std::size_t n = FirstCharLength(folded, encoding);
        if (n != 0 && folded != withMark)
            table.emplace_back(folded.substr(0, n), source);
    };
    if (encoding == TextEncoding::Utf8) {
        auto utf8 = [](char32_t c) {
            std::string out;
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                PutUtf8(c, out);
            }
            return out;
        };
        const std::pair<char32_t, char32_t> ranges[] = {
            {0x21, 0x7E}, {0x391, 0x3C9}, {0x400, 0x45F}, {0x3041, 0x30FF}, {0xFF01, 0xFF9F}};
        for (const auto& [from, to] : ranges)
            for (char32_t c = from; c <= to; ++c) {
                const std::string bytes = utf8(c);
                add(bytes, bytes);
                if (c >= 0xFF61 && c <= 0xFF9D) {
                    add(bytes, bytes + "\xEF\xBE\x9E");
                    add(bytes, bytes + "\xEF\xBE\x9F");
                }
            }
    } else {
        // Bytes 0x7F to 0xA0 are passed over: they are not characters the folds change on their
        // own, and the lead bytes among them are covered by the pairs below.
        for (unsigned b = 0x21; b <= 0xDF; ++b) {
            if (b >= 0x7F && b < 0xA1)
                continue;
            const std::string bytes(1, static_cast<char>(b));
            add(bytes, bytes);
            if (b >= 0xA1) {
                add(bytes, bytes + "\xDE");
                add(bytes, bytes + "\xDF");
            }
        }
        const unsigned leads[] = {0x81, 0x82, 0x83, 0x84, 0x87, 0xED, 0xEE, 0xFA, 0xFB, 0xFC};
        for (const unsigned lead : leads)
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F)
                    continue;
                const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
                add(bytes, bytes);
            }
    }
    // Sorted for the search in VariantsOf. Duplicates arise where a mark does not join: ｱ, ｱﾞ and
    // ｱﾟ all file ｱ under ア.
    std::sort(table.begin(), table.end());
    table.erase(std::unique(table.begin(), table.end()), table.end());
    return table;
}

} // namespace

std::vector<std::string> VariantsOf(std::string_view foldedChar, TextEncoding encoding,
                                    const TextFolds& folds)
{
    // One table for each encoding and choice of folds, made once.
    static std::mutex mutex;
    static std::map<std::pair<int, std::string>, VariantTable> tables;
    // Held to the end, also while a table is being made, so other threads wait instead of making
    // it twice. MakeVariants must not call back into this function, as the mutex cannot be locked
    // again by its holder.
    const std::lock_guard lock(mutex);
    const auto key = std::pair{static_cast<int>(encoding), FoldList(folds)};
    auto it = tables.find(key);
    if (it == tables.end())
        it = tables.emplace(key, MakeVariants(encoding, folds)).first;
    // The folded character comes first in the result, even when the table has nothing for it.
    std::vector<std::string> variants{std::string(foldedChar)};
    const VariantTable& table = it->second;
    // An empty second string sorts before every other, so the search lands on the first entry
    // filed under foldedChar, and the loop runs until the first character changes.
    for (auto v = std::lower_bound(table.begin(), table.end(),
                                   std::pair{std::string(foldedChar), std::string()});
         v != table.end() && v->first == foldedChar; ++v)
        if (v->second != foldedChar)
            variants.push_back(v->second);
    return variants;
}

} // namespace glossik::detail::folding
