#pragma once
// The one search glossik-search runs: the search text in the term file's
// encoding, the hits written as the terminal shows them, and the exit status.

#include "Arguments.h"

namespace glossik::cli {

// Returns the exit status; throws OutputLost when the results cannot be
// written.
int RunSearch(const Options& options);

} // namespace glossik::cli
