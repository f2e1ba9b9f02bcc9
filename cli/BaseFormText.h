#pragma once
// --base-forms: the typed text in its base form for the search's round
// after the text itself, in each glossary's encoding.

#include "TerminalText.h"

#include "glossik/GlossarySearch.h"

#include <string>

namespace glossik::cli {

// Kept in place for the search: its hook points at utf8.
struct BaseFormRound {
    std::string utf8; // the base form
    BaseFormText text;
};

// Fills round for text as typed (in the terminal's character set, or bytes
// with --raw, taken as UTF-8); false, after one line on standard error,
// where the analysers cannot run, and false for a text that is its own
// base form.
bool PrepareBaseFormRound(const char* text, TerminalText* terminal, BaseFormRound& round);

// The same line's words for terms in a text: whether the analysers run,
// saying so when they cannot.
bool BaseFormsReady();

} // namespace glossik::cli
