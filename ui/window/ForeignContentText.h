#pragma once
// What content no glossary form reads looks like, in the window's words,
// for the status line and the glossary list alike.

#include "glossik/Glossary.h"

#include <QString>

namespace glossik::ui {

// "XLSX ブックのようです" and the like; empty for None.
QString ForeignContentText(ForeignContent content);

} // namespace glossik::ui
