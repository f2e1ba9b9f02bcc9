#pragma once
// The searches the one driver (glossik/GlossarySearch.h) runs for each form,
// and the forms' rules, called one by one: for the core itself, its tests
// and the benchmarks. The window and the companion search only through
// SearchGlossaries.

#include "glossik/Glossary.h"
#include "glossik/TermSearch.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace glossik {

// The encoding of a term file's bytes: a UTF-8 mark, or a UTF-16 mark of
// either byte order; without one, UTF-8 when the text (up to the first
// Ctrl-Z) is valid UTF-8 and holds a multi-byte character, code page 932
// otherwise. markLength is set to the mark's length (0 without one).
FileEncoding DetectFileEncoding(std::string_view bytes, std::size_t& markLength);

// Searches the table; on a table whose file waits to be read, streams the
// file, calling textFor, if given, once its encoding is decided, before any
// hit; each hit is handed over once, in file order. Loaded, or for a
// streamed file the error that ended the search part way (ReadError or
// ScratchError, errno set): the hits before it were handed over, but they
// are not the whole answer.
LoadStatus SearchTerms(const TermTable& table, SearchState& state, HitReceiver receiver,
                       SearchTextHook textFor = {});

// Load and search in one streaming pass (a pass per fallback step), without
// keeping the table: the same hits, rows and final SearchText as
// LoadTermFile followed by SearchTerms.
// Reads a regular file where it lies, from any offset, its holes without
// reading them; pipes, FIFOs, devices and UTF-16 files it copies once (see
// below) and reads the copy. Its memory stays that of a small buffer and the
// entries it delivers: an entry too long to hold is judged as it streams by,
// and read again only when it is a hit; a field cut by a zero byte keeps
// nothing after the zero.
//
// The file's encoding is decided before the search: a mark, or a check of
// the whole text (to its first byte that is not UTF-8, its end or its first
// Ctrl-Z), whose verdict is kept for the file while it stays unchanged.
// Input that is not a regular file, and UTF-16 (turned into UTF-8), is
// copied first, judged on the way, into a scratch file in TMPDIR, or into
// memory where none can be made or written, up to 64 MiB. Past that in
// memory the input is searched as it streams on, in the encoding its first
// 64 MiB show; a search that would have to read it again (the fallback's
// shorter texts to show, a long entry that is a hit) then ends with
// ScratchError. Then textFor, if given, is called with the encoding to put
// state.SearchText into it; without it SearchText is taken as bytes of
// whatever the file is. state.Encoding is set either way. Every hit is
// handed over once, in file order.
LoadStatus SearchTermFile(const std::string& termFileName, SearchState& state, HitReceiver receiver,
                          HitDetail detail = HitDetail::Fields,
                          FileEncoding encoding = FileEncoding::Detect,
                          SearchTextHook textFor = {});
// The same on a file that is already open (standard input), from where it
// stands.
LoadStatus SearchTermFile(std::FILE* file, SearchState& state, HitReceiver receiver,
                          HitDetail detail = HitDetail::Fields,
                          FileEncoding encoding = FileEncoding::Detect,
                          SearchTextHook textFor = {});

// What a name suggests: .tsv, .tab and .utf8 are tab-separated, .csv CSV,
// .tbx TBX, anything else the term file. Letter case is ignored.
GlossaryFormat FormatFromName(std::string_view name);
// What the file's first bytes confirm of it: XML with a TBX root is TBX
// whatever the name; a .txt (or other) file whose first line is a comment
// naming the tab-separated form is tab-separated; a .csv whose first line
// has tabs and no comma is tab-separated; a .tbx that is no XML is read as
// its first line suggests. A UTF-16 head is looked at as text.
GlossaryFormat ConfirmFormat(GlossaryFormat byName, std::string_view head);

// Searches the table as SearchTerms searches a term table: textFor, if
// given, is called first with the table's encoding. state.Cancel, once
// raised, lets no further hit through and ends the search with ReadError
// and ECANCELED.
LoadStatus SearchEntries(const EntryTable& table, SearchState& state, HitReceiver receiver,
                         SearchTextHook textFor = {});

// Searches entries as a reader produces them, a batch at a time, so that
// memory is bounded by a batch and the reader's own, not by the glossary.
// The fallback's shorter texts read the glossary again. The first status
// other than Loaded ends the search and is returned; the hits before it
// were handed on. textFor, if given, is called first with encoding, the
// encoding of the entries. A raised state.Cancel ends the search with
// ReadError and ECANCELED; the reader may ask the sink whether it Stopped.
LoadStatus SearchEntryStream(TextEncoding encoding, const EntryProducer& produce,
                             SearchState& state, const EntryHitReceiver& receiver,
                             SearchTextHook textFor = {});

// Searches a tab-separated text (in encoding, its mark removed) where it
// lies, by the rules of ParseTabText: only the lines where the text turns
// up are read as entries.
void SearchTabText(std::string_view text, TextEncoding encoding, SearchState& state,
                   const EntryHitReceiver& receiver, SearchTextHook textFor = {});

// The rules of the two text forms, on text already in the table's encoding
// (mark removed, UTF-16 turned into UTF-8).
//
// Tab-separated: a line is an entry when it has at least two tab-separated
// fields and a first field that is not empty; fields are trimmed of blanks
// at both ends, blanks inside are kept; a third field is the comment, any
// further ones are passed over; a line starting with "#" is a comment.
void ParseTabText(std::string_view text, EntrySink& sink);
// CSV (RFC 4180): fields separated by commas, a field in double quotes may
// hold commas, line breaks and doubled quotes. A first row whose cells name
// the columns (source, target, comment, or the usual Japanese names such as
// 原文, 訳語, 備考) is a header: the named columns are read and the others
// passed over. Without one, the first two columns are the fields and any
// further non-empty cells make the comment, joined by " / ". A row needs two
// columns and a first field; fields are trimmed, and a line break or tab
// inside one reads as a blank, so that a hit stays on one line.
void ParseCsvText(std::string_view text, EntrySink& sink);

// Reads a tab-separated or CSV glossary whole into table: a byte-order mark
// is skipped, UTF-16 is turned into UTF-8, and otherwise the text is UTF-8
// when it is valid UTF-8 with a character beyond ASCII, code page 932
// if not, as for a term file (or as forced). regularOnly refuses FIFOs and
// devices, which could block. CannotOpen or ReadError with errno set; a
// raised cancel flag ends the read with ReadError and ECANCELED.
LoadStatus LoadGlossaryFile(const std::string& name, GlossaryFormat format, EntryTable& table,
                            FileEncoding encoding = FileEncoding::Detect, bool regularOnly = true,
                            const std::atomic<bool>* cancel = nullptr);
// The same from an open file (standard input), read to its end.
LoadStatus LoadGlossaryFile(std::FILE* file, GlossaryFormat format, EntryTable& table,
                            FileEncoding encoding = FileEncoding::Detect);
// How many entries a tab-separated or CSV glossary gives, read as
// LoadGlossaryFile reads it but keeping none: memory for its text alone.
LoadStatus CountGlossaryEntries(const std::string& name, GlossaryFormat format, int64_t& entries,
                                const std::atomic<bool>* cancel = nullptr);
// Searches a tab-separated or CSV glossary, read whole as LoadGlossaryFile
// reads it, without making a table of it: a tab-separated text is searched
// where it lies, a CSV one a batch of entries at a time. textFor is called
// with the encoding found. CannotOpen or ReadError with errno set.
LoadStatus SearchGlossaryFile(const std::string& name, GlossaryFormat format, SearchState& state,
                              const EntryHitReceiver& receiver, SearchTextHook textFor = {},
                              FileEncoding encoding = FileEncoding::Detect, bool regularOnly = true,
                              PlacedHits* placed = nullptr);
// The same from an open file (standard input), read to its end.
LoadStatus SearchGlossaryFile(std::FILE* file, GlossaryFormat format, SearchState& state,
                              const EntryHitReceiver& receiver, SearchTextHook textFor = {},
                              FileEncoding encoding = FileEncoding::Detect);
// Searches a TBX file as SearchEntryStream searches a reader's entries:
// each pass of the search reads the file again. reason as ReadTbxFile's
// error (formats/TbxReader.h).
LoadStatus SearchTbxFile(const std::string& name, const TbxOptions& options, SearchState& state,
                         const EntryHitReceiver& receiver, SearchTextHook textFor,
                         std::string& reason);
// The same from an open file read once (standard input, a pipe): the first
// pass reads it as it comes, keeping a copy (a scratch file, or memory
// where none can be made) only when a regular search may need its shorter
// texts.
LoadStatus SearchTbxFile(std::FILE* file, const TbxOptions& options, SearchState& state,
                         const EntryHitReceiver& receiver, SearchTextHook textFor,
                         std::string& reason);

// Text of a whole file put into table's form by the rules above.
void ParseGlossaryBytes(std::string_view bytes, GlossaryFormat format, EntryTable& table,
                        FileEncoding encoding = FileEncoding::Detect);

} // namespace glossik
