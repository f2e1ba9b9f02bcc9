#pragma once
// EUC-JP, the encoding of Debian's own Japanese dictionaries: ASCII, JIS X
// 0208 as two bytes of 0xA1-0xFE, half-width katakana as 0x8E and one byte,
// and JIS X 0212 as 0x8F and two bytes. The table is glibc's iconv's
// (EucJpTable.inc, written by tools/make-eucjp-table.py), kept in the tree
// so that every build reads EUC-JP alike.

#include "encoding/TextConverter.h"

#include <cstddef>
#include <string>

namespace glossik::detail {

// The character an EUC-JP code stands for, or 0: first and second are the
// code's last two bytes, threeBytes for a code after 0x8F.
char32_t EucJpCharacter(unsigned char first, unsigned char second, bool threeBytes);

// Whether bytes fed in order are EUC-JP text: each byte ASCII or part of a
// code that stands for a character. Code page 932's own bytes (0x81-0x9F
// leading, 0x40-0xA0 after a lead, half-width katakana alone) break it
// almost at once, which is how the two are told apart. Only code page 932
// text without its kana, punctuation and first-level kanji (half-width
// katakana two by two, second-level kanji) can pass, so EUC-JP is also
// asked to show what Japanese text nearly always has: Japanese punctuation,
// kana or a full-width form (U+3000-U+30FF, U+FF01-U+FF5E), which such
// code page 932 text makes only by chance.
// The codes of EUC-JP bytes fed in order, split anywhere: each character,
// or 0 (and valid false) for bytes that make none.
class EucJpCodes {
public:
    template <class Put> void Take(unsigned char b, Put&& put);
    // The end of the text: a code left cut makes none.
    template <class Put> void End(Put&& put)
    {
        if (held_ != 0)
            put(char32_t{0xFFFD}, false);
        held_ = 0;
    }
    bool InsideCode() const { return held_ != 0; }

private:
    int held_ = 0; // bytes of a code seen, the code not yet whole
    unsigned char code_[2] = {};
};

class EucJpCheck {
public:
    void Feed(const char* data, std::size_t size);
    bool Valid() const { return valid_; }
    // Valid and not inside a code.
    bool ValidWhole() const { return valid_ && !codes_.InsideCode(); }
    bool Multibyte() const { return multibyte_; }
    // A character of U+3000-U+30FF or U+FF01-U+FF5E was fed.
    bool KanaOrPunctuation() const { return kana_; }

private:
    bool valid_ = true;
    bool multibyte_ = false;
    bool kana_ = false;
    EucJpCodes codes_;
};

// EUC-JP in, UTF-8 out. A byte that starts no code, and a code that stands
// for no character, becomes U+FFFD; a lone byte of 0x80-0x9F is the C1
// control iconv makes of it. ASCII comes out as it is, so the field rules
// read it as before.
class EucJpToUtf8 final : public TextConverter {
public:
    void Feed(const char* data, std::size_t size, std::string& out) override;
    void Finish(std::string& out) override;

private:
    EucJpCodes codes_;
};

template <class Put> void EucJpCodes::Take(unsigned char b, Put&& put)
{
    constexpr char32_t kNone = 0xFFFD;
    auto cell = [](unsigned char c) { return c >= 0xA1 && c <= 0xFE; };
    if (held_ != 0) {
        const unsigned char lead = code_[0];
        if (lead == 0x8E) {
            held_ = 0;
            if (b >= 0xA1 && b <= 0xDF) {
                put(char32_t{0xFF61} + (b - 0xA1), true);
                return;
            }
            put(kNone, false); // b starts afresh
        } else if (lead == 0x8F && held_ == 1) {
            if (cell(b)) {
                code_[1] = b;
                held_ = 2;
                return;
            }
            held_ = 0;
            put(kNone, false);
        } else {
            const bool three = lead == 0x8F;
            const unsigned char first = three ? code_[1] : lead;
            held_ = 0;
            if (cell(b)) {
                const char32_t c = EucJpCharacter(first, b, three);
                put(c != 0 ? c : kNone, c != 0);
                return;
            }
            put(kNone, false);
        }
    }
    if (b < 0x80) {
        put(char32_t{b}, true);
    } else if (cell(b) || b == 0x8E || b == 0x8F) {
        code_[0] = b;
        held_ = 1;
    } else if (b < 0xA0) {
        put(char32_t{b}, false); // a C1 control, as iconv reads it; no text has one
    } else {
        put(kNone, false);
    }
}

} // namespace glossik::detail
