#pragma once
// What the companion's commands share about the files they are given: which
// is standard input, how a file is named in a report, the form it is read
// in, and how a failed read is reported.

#include "Arguments.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace glossik::cli {

// "-" is standard input, as for other tools; a file of that name can be
// given as "./-".
bool IsStandardInput(const std::string& file);
std::string ShownName(const std::string& file);
// The name --with-filename puts before a glossary's lines: as given, or
// "(standard input)".
std::string LineName(const std::string& file);
// Standard input read to its end (std::ferror tells whether it all came),
// or to one byte past `limit`, so that an endless input ends.
std::string StandardInputBytes(std::size_t limit = SIZE_MAX);
// Whether the name is a FIFO, a device or the like (not a regular file, nor
// a folder).
bool IsStream(const std::string& file);

// The form a file is read in: as --format says, else by its name and first
// bytes; standard input, read whole into input, by its first bytes. foreign
// tells content that no form reads.
GlossaryFormat FormatFor(const Options& options, const std::string& file, std::string_view input,
                         ForeignContent& foreign);

// Reports a file's read that ended in an error; `error` is errno as the
// read left it, `reason` what a TBX reader found wrong.
void Report(LoadStatus status, int error, const std::string& shown, const std::string& reason);

} // namespace glossik::cli
