#pragma once
// The window's own colours, kept whatever palette, style or colour scheme
// the desktop sets: the search box and the grid are black on white and the
// status text white on grey, as on the classic desktop they were made for.
// Only the highlight is the platform's, and it too is replaced when the
// platform's choice would not read.

#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace glossik::ui {

inline const QColor kWindowText{0x00, 0x00, 0x00};
inline const QColor kWindowBackground{0xFF, 0xFF, 0xFF};
// The classic highlight, for platforms whose own does not stand out.
inline const QColor kClassicHighlight{0x00, 0x00, 0x80};
inline const QColor kClassicHighlightedText{0xFF, 0xFF, 0xFF};
// What warns on the white ground: a term's status mark (6.5:1 on white).
inline const QColor kWarningText{0xC0, 0x00, 0x00};

// Relative luminance and contrast ratio as the usual readability rules
// measure them: 1 for equal colours up to 21 for black on white.
inline double Luminance(const QColor& colour)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Body text needs 4.5; the text of the selected row 3, as the usual rules ask
// of large text and of controls (Qt's own default, white on #308CC6, has
// 3.6); the selected row itself needs only to stand apart from the white rows
// around it.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kHighlightedTextContrast = 3.0;
inline constexpr double kHighlightContrast = 1.5;

// Sets Text and Base (and the window roles a control may fall back on) to
// black on white in every colour group, and makes the highlight readable
// there: the platform's if its text contrasts with it and it stands apart
// from white, otherwise the classic navy with white text. The inactive group
// takes the active highlight, so a selection stays visible without focus.
inline void UseWindowColours(QPalette& palette)
{
    QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    QColor highlightedText = palette.color(QPalette::Active, QPalette::HighlightedText);
    if (Contrast(highlight, kWindowBackground) < kHighlightContrast) {
        highlight = kClassicHighlight;
        highlightedText = kClassicHighlightedText;
    } else if (Contrast(highlightedText, highlight) < kHighlightedTextContrast) {
        highlightedText = Contrast(kWindowText, highlight) >= Contrast(kWindowBackground, highlight)
                              ? kWindowText
                              : kWindowBackground;
    }
    // Each in all three colour groups.
    palette.setColor(QPalette::Base, kWindowBackground);
    palette.setColor(QPalette::AlternateBase, kWindowBackground);
    palette.setColor(QPalette::Text, kWindowText);
    palette.setColor(QPalette::WindowText, kWindowText);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, highlightedText);
}

} // namespace glossik::ui
