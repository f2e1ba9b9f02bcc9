#pragma once
// Characters that a field may hold but that must never reach a screen as
// themselves: controls, which drive a terminal, and the invisible format
// characters, which draw nothing yet reorder (the bidirectional embeddings,
// overrides and isolates), join or split (zero-width characters, line and
// paragraph separators) the text around them. The window and the companion
// on a terminal show each as a visible mark.

namespace glossik {

// C0 controls, DEL and C1 controls.
constexpr bool IsControlChar(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

constexpr bool IsInvisibleFormat(char32_t c)
{
    switch (c) {
    case 0x00AD: // soft hyphen
    case 0x061C: // Arabic letter mark
    case 0x180E: // Mongolian vowel separator
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
    case 0xFEFF: // zero-width no-break space, the byte-order mark
        return true;
    default:
        return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
               (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) ||
               (c >= 0xFFF9 && c <= 0xFFFB);
    }
}

} // namespace glossik
