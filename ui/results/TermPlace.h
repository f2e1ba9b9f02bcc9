#pragma once
// Terms in a text: where a listed term stands in the text looked up.

#include <QtGlobal>

namespace glossik::ui {

// In the text's UTF-16 units, as QString counts them.
struct TermPlace {
    qsizetype offset = 0;
    qsizetype length = 0;
    bool operator==(const TermPlace&) const = default;
};

} // namespace glossik::ui
