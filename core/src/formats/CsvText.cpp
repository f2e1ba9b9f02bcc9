// The CSV glossary (RFC 4180), with an optional header row that names the
// columns (RecordEntries). The delimiter is found from the first lines: a
// comma, or the semicolon European spreadsheets write, or a tab.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "formats/FieldText.h"
#include "formats/RecordEntries.h"

#include <algorithm>
#include <cctype>

namespace glossik {
namespace {

// Reads one record from at, handing each cell to entries as it ends, so
// that no record is held cell by cell; a cell is the text's bytes where they
// stand unless quotes change the field. A quote opened and never closed
// takes the rest of the text.
void ReadRecord(std::string_view text, std::size_t& at, detail::RecordCell& cell, char delimiter,
                detail::RecordEntries& entries)
{
    cell.Clear();
    const auto end = [&] {
        entries.Take(cell);
        cell.Clear();
    };
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"' && detail::Trimmed(cell.Text()).empty()) {
            // A quoted field: what stands before the quote is blanks only.
            cell.Clear();
            ++at;
            for (;;) {
                const std::size_t quote = text.find('"', at);
                if (quote == std::string_view::npos) {
                    cell.Append(text.substr(at));
                    at = text.size();
                    end();
                    return;
                }
                cell.Append(text.substr(at, quote - at));
                at = quote + 1;
                if (at < text.size() && text[at] == '"') {
                    // The doubled quote's second half, so that the field
                    // goes on as a copy.
                    cell.Append(text.substr(at, 1));
                    ++at;
                    continue;
                }
                break;
            }
            continue;
        }
        if (c == delimiter) {
            ++at;
            end();
            continue;
        }
        // A record ends at LF, CR LF, or a CR alone (old Mac files).
        if (c == '\n' || c == '\r') {
            ++at;
            if (c == '\r' && at < text.size() && text[at] == '\n')
                ++at;
            end();
            return;
        }
        // A run of plain bytes (a quote inside a field is one) at once.
        std::size_t stop = at + 1;
        while (stop < text.size() && text[stop] != delimiter && text[stop] != '\n' &&
               text[stop] != '\r' && text[stop] != '"')
            ++stop;
        cell.Append(text.substr(at, stop - at));
        at = stop;
    }
    end();
}

// The delimiter of the first lines: the one of comma, semicolon and tab that
// stands the same number of times, outside quotes, in each of them (the most
// such wins); a comma when none does, as RFC 4180 has it.
char FindDelimiter(std::string_view text)
{
    constexpr char kDelimiters[] = {',', ';', '\t'};
    constexpr int kLines = 8;
    int counts[kLines][3] = {};
    int lines = 0;
    // Quotes as ReadRecord takes them: one opens a field only where the field
    // begins (blanks aside), whatever the delimiter; a doubled one inside stays.
    bool quoted = false;
    bool fieldStart = true;
    for (std::size_t i = 0; i < text.size() && lines < kLines; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
        } else if (c == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++lines;
            fieldStart = true;
        } else {
            bool delimiter = false;
            for (int k = 0; k < 3; ++k) {
                counts[lines][k] += c == kDelimiters[k];
                delimiter = delimiter || c == kDelimiters[k];
            }
            fieldStart = delimiter || (fieldStart && c == ' ');
        }
    }
    if (lines < kLines && !text.empty() && text.back() != '\n' && text.back() != '\r')
        ++lines; // the last line, without a line end
    char best = ',';
    int bestCount = 0;
    for (int k = 0; k < 3; ++k) {
        const int first = counts[0][k];
        bool steady = first > 0;
        for (int line = 1; line < std::min(lines, kLines) && steady; ++line)
            steady = counts[line][k] == first;
        if (steady && first > bestCount) {
            best = kDelimiters[k];
            bestCount = first;
        }
    }
    return best;
}

} // namespace

void ParseCsvText(std::string_view text, EntrySink& sink)
{
    const char delimiter = FindDelimiter(text);
    std::size_t at = 0;
    detail::RecordCell cell;
    detail::RecordEntries entries;
    while (at < text.size()) {
        ReadRecord(text, at, cell, delimiter, entries);
        entries.End(sink);
    }
}

} // namespace glossik
