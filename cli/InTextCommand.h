#pragma once
// glossik-search --in-text: the entries of each glossary whose source
// occurs in a text, listed as the window lists them.

#include "Arguments.h"

namespace glossik::cli {

// Returns the exit status; throws OutputLost when the results cannot be
// written.
int RunInText(const Options& options);

} // namespace glossik::cli
