#pragma once
// The characters a Linux conversion writes where Windows (and the
// conversion layer) writes another for the same code page character.
// Shared by the core's one form and the generator of its tables.

namespace glossik::detail::forms {

struct FormPair {
    char32_t linux, windows;
};

inline constexpr FormPair kLinuxForms[] = {
    {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00A5, 0x005C}, {0x00A6, 0xFFE4},
    {0x00AC, 0xFFE2}, {0x00C5, 0x212B}, {0x2014, 0x2015}, {0x2016, 0x2225},
    {0x203E, 0x007E}, {0x2212, 0xFF0D}, {0x301C, 0xFF5E},
};

} // namespace glossik::detail::forms
