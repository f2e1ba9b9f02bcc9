#pragma once
// Standard output of glossik-search: the results written, and every way of
// losing them seen and reported, never taken for a search without hits.

#include <string_view>

namespace glossik::cli {

// Thrown when standard output refuses bytes: the results are lost, which must
// not end as a search that found nothing, or as success.
struct OutputLost {
    int error;
};

// Writes bytes to standard output; throws OutputLost when they are refused.
void Write(std::string_view bytes);

// Writes text, in the terminal's character set, to standard output; to a
// Windows console (after UseConsoleText) as characters, whatever its code
// page. Throws OutputLost as Write does.
void WriteText(std::string_view text);
// Text goes to a Windows console as characters from now on.
void UseConsoleText();

// Flushes and closes standard output, so that an error the last, buffered
// bytes meet (a full disk, a closed descriptor) is seen.
void CloseOutput();

// Reports lost results; returns kError.
int OutputFailed(const OutputLost& lost);

// A closed standard output or error would be taken by the next file opened
// (the term file, the fallback's scratch file), and results written there. A
// descriptor open for reading only keeps the place, and writes to it fail as
// writes to the closed one would.
void HoldClosedOutputs();

// Gives standard output a large buffer, so that hits go out in few writes.
void BufferOutput();

} // namespace glossik::cli
