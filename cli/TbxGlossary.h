#pragma once
// TBX glossaries for the companion: read by the glossik-tbx module, which
// is loaded (with Qt) only when a TBX file is searched, so that every other
// look-up starts without it.

#include "glossik/GlossarySearch.h"

#include <string>

namespace glossik::cli {

// Where the companion looks for the module: beside the program's own
// folder, as installed (bin/../libexec/glossik) and in the build tree.
std::string TbxModulePath();

// The reader of TBX glossaries for SearchGlossaries: each pass reads the
// file again, a concept at a time; standard input cannot be read again and
// is held whole. languages is "A,B" or empty. CannotOpen with errno set;
// ReadError with reason set, also when the module cannot be loaded ("this
// build cannot read TBX: ..." naming the path tried).
TbxEntries TbxReader(const std::string& languages);

} // namespace glossik::cli
