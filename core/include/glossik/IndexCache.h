#pragma once
// The companion's cache of terms in a text: a glossary's entries and the
// index of their sources, kept in a file of this user's under
// $XDG_CACHE_HOME/glossik/, so that a look-up need not read and index the
// whole glossary again (130 ms for EDICT, where a search takes 4).
//
// The cache is checked at every use: the glossary's identity (device,
// inode, size, both time stamps, its first bytes), what shaped its reading
// (the options), the cache's version, and a checksum of the whole cache
// file; anything else (cut short, a flipped byte, another version, another
// glossary) is rebuilt from the glossary and written again. It is written
// to a file of its own beside it and renamed into place: whole or not at
// all. The folder is 0700 and the file 0600; a folder that is not this
// user's is never used.

#include "glossik/TermIndex.h"

#include <functional>
#include <string>

namespace glossik {

// $XDG_CACHE_HOME/glossik, else ~/.cache/glossik; empty where no cache is
// kept (Windows, for now).
std::string IndexCacheFolder();

struct CacheUse {
    bool read = false;    // the entries and the index came from the cache
    bool written = false; // they were built and the cache written
    // Why the cache was not read or not written; empty when it was, and
    // when the glossary was too new to be told apart from its next change.
    std::string problem;
};

// The entries of the glossary `name`, and their index, through the cache
// in `folder` (platform::CacheFolder(); empty: none). `options` names all
// that shapes the reading and the building besides the file (form,
// encoding, languages, how the index is built); read and build do them
// when the cache holds nothing good. What read returns; on anything but
// Loaded nothing is kept or written.
LoadStatus ReadThroughCache(const std::string& folder, const std::string& name,
                            const std::string& options,
                            const std::function<LoadStatus(EntryTable&)>& read,
                            const std::function<void(const EntryTable&, TermIndex&)>& build,
                            EntryTable& table, TermIndex& index, CacheUse* use = nullptr);

} // namespace glossik
