#pragma once
// TBX glossaries (versions 2 and 3), read only. The header is free of Qt so
// that the companion can include it; the reader itself uses Qt's XML stream
// reader.

#include "glossik/Glossary.h"

#include <string>
#include <string_view>

namespace glossik::formats {

// The two languages an entry pairs, as xml:lang names them ("en" also takes
// "en-US"). Empty: the first is the document's own xml:lang, or else the
// first language the file shows; the second the first other one it shows.
struct TbxLanguages {
    std::string first;
    std::string second;
};
// "ja,en" into a pair; false when it is not two names split by a comma.
bool ParseTbxLanguages(const std::string& text, TbxLanguages& languages);

// Reads the file a piece at a time and hands its entries to sink in UTF-8,
// a concept at a time: each concept (termEntry, conceptEntry) gives an
// entry for every term in the first language paired with every term in the
// second; its definitions and notes make the comment. Only one concept is
// held, so memory is bounded by the largest concept, not by the file. No
// DTD and no external entity is ever loaded, and the expansion of internal
// entities is bounded. CannotOpen with errno set, or ReadError with what is
// wrong in error (the entries before it were handed on); ReadError with
// ECANCELED once the sink has Stopped.
LoadStatus ReadTbxFile(const std::string& name, const TbxLanguages& languages, EntrySink& sink,
                       std::string& error);
// The same on text in memory (standard input, tests).
LoadStatus ReadTbxBytes(std::string_view bytes, const TbxLanguages& languages, EntrySink& sink,
                        std::string& error);

} // namespace glossik::formats
