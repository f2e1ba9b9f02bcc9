#pragma once
// TBX glossaries for the companion: read by the glossik-tbx module, which
// is loaded (with Qt) only when a TBX file is searched, so that every other
// look-up starts without it.

#include "glossik/Glossary.h"

#include <string>

namespace glossik::cli {

// Where the companion looks for the module: beside the program's own
// folder, as installed (bin/../libexec/glossik) and in the build tree.
std::string TbxModulePath();

// Searches a TBX glossary as it is read, a concept at a time; the fallback
// reads the file again. Standard input ("-" with standardInput) cannot be
// read again and is held whole. languages is "A,B" or empty. CannotOpen
// with errno set; ReadError with reason set, also when the module cannot
// be loaded ("this build cannot read TBX: ..." naming the path tried).
LoadStatus SearchTbxGlossary(const std::string& file, bool standardInput,
                             const std::string& languages, SearchState& state,
                             const EntryHitReceiver& receiver, SearchTextHook textFor,
                             std::string& reason);

// Reads a TBX glossary's entries whole into table (UTF-8), with the same
// statuses.
LoadStatus ReadTbxEntries(const std::string& file, bool standardInput, const std::string& languages,
                          EntryTable& table, std::string& reason);

} // namespace glossik::cli
