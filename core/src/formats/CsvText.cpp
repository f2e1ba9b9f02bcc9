// The CSV glossary (RFC 4180), with an optional header row that names the
// columns (by role, or by language: en, ja-JP, 英語 …). The delimiter is
// found from the first lines: a comma, or the semicolon European
// spreadsheets write, or a tab.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include "formats/FieldText.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace glossik {
namespace {

enum class Column { Other, Source, Target, Comment };

// Header names, each in UTF-8 and, for the Japanese ones, in code page 932.
struct Name {
    std::string_view text;
    Column column;
};
constexpr Name kNames[] = {
    {"source", Column::Source},
    {"source term", Column::Source},
    {"src", Column::Source},
    {"term", Column::Source},
    {"english", Column::Source},
    {"\xE5\x8E\x9F\xE6\x96\x87", Column::Source}, // 原文
    {"\x8C\xB4\x95\xB6", Column::Source},
    {"\xE7\x94\xA8\xE8\xAA\x9E", Column::Source}, // 用語
    {"\x97\x70\x8C\xEA", Column::Source},
    {"target", Column::Target},
    {"target term", Column::Target},
    {"translation", Column::Target},
    {"japanese", Column::Target},
    {"\xE8\xA8\xB3\xE6\x96\x87", Column::Target}, // 訳文
    {"\x96\xF3\x95\xB6", Column::Target},
    {"\xE8\xA8\xB3\xE8\xAA\x9E", Column::Target}, // 訳語
    {"\x96\xF3\x8C\xEA", Column::Target},
    {"comment", Column::Comment},
    {"comments", Column::Comment},
    {"note", Column::Comment},
    {"notes", Column::Comment},
    {"remark", Column::Comment},
    {"definition", Column::Comment},
    {"description", Column::Comment},
    {"\xE5\x82\x99\xE8\x80\x83", Column::Comment}, // 備考
    {"\x94\xF5\x8D\x6C", Column::Comment},
    {"\xE3\x82\xB3\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88", Column::Comment}, // コメント
    {"\x83\x52\x83\x81\x83\x93\x83\x67", Column::Comment},
    {"\xE6\xB3\xA8\xE8\xA8\x98", Column::Comment}, // 注記
    {"\x92\x8D\x8B\x4C", Column::Comment},
    {"\xE8\xAA\xAC\xE6\x98\x8E", Column::Comment}, // 説明
    {"\x90\xE0\x96\xBE", Column::Comment},
    // Columns named by their language: English is the source, Japanese the
    // target, as "english" and "japanese" always were.
    {"en", Column::Source},
    {"\xE8\x8B\xB1\xE8\xAA\x9E", Column::Source}, // 英語
    {"\x89\x70\x8C\xEA", Column::Source},
    {"ja", Column::Target},
    {"jp", Column::Target},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", Column::Target}, // 日本語
    {"\x93\xFA\x96\x7B\x8C\xEA", Column::Target},
};

bool AllOf(std::string_view part, char low, char high)
{
    return std::all_of(part.begin(), part.end(), [=](char c) { return c >= low && c <= high; });
}

// A language tag's primary subtag: "en" of "en-US", "en_GB", "es-419" and
// "ja-Jpan". What follows must be a region or a script the columns may be in,
// so that a word such as "en-dash" is no tag.
std::string_view PrimaryLanguage(std::string_view name)
{
    const std::size_t cut = name.find_first_of("-_");
    if ((cut != 2 && cut != 3) || !AllOf(name.substr(0, cut), 'a', 'z'))
        return name;
    const std::string_view rest = name.substr(cut + 1);
    const std::string_view sub = rest.substr(0, rest.find_first_of("-_"));
    constexpr std::string_view kScripts[] = {"latn", "jpan", "hira", "kana", "hrkt",
                                             "hani", "hans", "hant", "kore", "cyrl"};
    const bool region =
        (sub.size() == 2 && AllOf(sub, 'a', 'z')) || (sub.size() == 3 && AllOf(sub, '0', '9'));
    const bool script =
        std::find(std::begin(kScripts), std::end(kScripts), sub) != std::end(kScripts);
    return region || script ? name.substr(0, cut) : name;
}

Column ColumnNamed(std::string_view cell)
{
    // No name or tag is this long: a first line of a gigabyte costs no
    // copy, and its tag is looked for once, not once a name.
    constexpr std::size_t kLongestName = 64;
    const std::string_view trimmed = detail::Trimmed(cell);
    if (trimmed.size() > kLongestName)
        return Column::Other;
    std::string lower(trimmed);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string_view primary = PrimaryLanguage(lower);
    for (const Name& name : kNames)
        if (lower == name.text || primary == name.text)
            return name.column;
    return Column::Other;
}

// A cell of a record: its bytes where they stand in the text while they are
// the field as it is (the rule: a plain field, or a quoted one without a
// doubled quote), else a copy. So a field of a gigabyte costs no copy.
class Cell {
public:
    void Clear()
    {
        view_ = {};
        copied_ = false;
        copy_.clear();
    }
    std::string_view Text() const { return copied_ ? std::string_view(copy_) : view_; }
    // The next bytes of the field: text's [from, from + size).
    void Append(std::string_view text, std::size_t from, std::size_t size)
    {
        if (!copied_ && (view_.empty() || view_.data() + view_.size() == text.data() + from)) {
            view_ = text.substr(from - (view_.empty() ? 0 : view_.size()), view_.size() + size);
            return;
        }
        Copy();
        copy_.append(text.substr(from, size));
    }
    // As shown on one line: breaks and tabs read as blanks; trimmed.
    std::string_view OneLine()
    {
        if (!copied_ && view_.find_first_of("\n\r\t") != std::string_view::npos)
            Copy();
        if (copied_)
            for (char& c : copy_)
                if (c == '\n' || c == '\r' || c == '\t')
                    c = ' ';
        return detail::Trimmed(Text());
    }

private:
    void Copy()
    {
        if (copied_)
            return;
        copy_.assign(view_);
        copied_ = true;
    }

    std::string_view view_;
    std::string copy_;
    bool copied_ = false;
};

// Reads one record from at, handing each cell to take(index, cell) as it
// ends, so that no record is held cell by cell (a line of a million commas
// costs one cell); returns how many cells it had. A quote opened and never
// closed takes the rest of the text.
template <class Take>
std::size_t ReadRecord(std::string_view text, std::size_t& at, Cell& cell, char delimiter,
                       Take&& take)
{
    std::size_t count = 0;
    cell.Clear();
    const auto end = [&] {
        take(count++, cell);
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
                    cell.Append(text, at, text.size() - at);
                    at = text.size();
                    end();
                    return count;
                }
                cell.Append(text, at, quote - at);
                at = quote + 1;
                if (at < text.size() && text[at] == '"') {
                    // The doubled quote's second half, so that the field
                    // goes on as a copy.
                    cell.Append(text, at, 1);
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
            return count;
        }
        // A run of plain bytes (a quote inside a field is one) at once.
        std::size_t stop = at + 1;
        while (stop < text.size() && text[stop] != delimiter && text[stop] != '\n' &&
               text[stop] != '\r' && text[stop] != '"')
            ++stop;
        cell.Append(text, at, stop - at);
        at = stop;
    }
    end();
    return count;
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
    constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
    const char delimiter = FindDelimiter(text);
    std::size_t at = 0;
    std::size_t source = 0, target = 1;
    std::vector<std::size_t> comments; // the header's, in column order
    bool header = false;
    bool firstRecord = true;
    // What a record keeps of its cells: the two fields and the comment, made
    // as the cells come.
    Cell cell, first, second;
    std::string comment;
    auto addComment = [&](Cell& part) {
        const std::string_view text = part.OneLine();
        if (text.empty())
            return;
        if (!comment.empty())
            comment += " / ";
        comment.append(text);
    };
    // The first record, until it shows whether it is a header.
    bool named[2] = {false, false};
    bool twice = false;                // one role named again
    std::vector<std::size_t> nameless; // its columns that name nothing, the first two
    while (at < text.size()) {
        first.Clear();
        second.Clear();
        comment.clear();
        std::size_t nextComment = 0; // into comments
        const bool firstOne = firstRecord;
        const std::size_t count =
            ReadRecord(text, at, cell, delimiter, [&](std::size_t i, Cell& c) {
                if (firstOne) {
                    // The first column naming a role takes it.
                    const auto role = [&](int k, std::size_t& column) {
                        twice = twice || named[k];
                        if (!named[k])
                            column = i;
                        named[k] = true;
                    };
                    switch (ColumnNamed(c.Text())) {
                    case Column::Source:
                        role(0, source);
                        break;
                    case Column::Target:
                        role(1, target);
                        break;
                    case Column::Comment:
                        comments.push_back(i);
                        break;
                    case Column::Other:
                        if (nameless.size() < 2)
                            nameless.push_back(i);
                        break;
                    }
                    // Kept as an entry's, should it be none.
                    if (i == 0)
                        std::swap(first, c);
                    else if (i == 1)
                        std::swap(second, c);
                    else
                        addComment(c);
                    return;
                }
                if (i == source)
                    std::swap(first, c);
                else if (i == target)
                    std::swap(second, c);
                else if (header ? nextComment < comments.size() && comments[nextComment] == i
                                : i >= 2)
                    addComment(c);
                if (header && nextComment < comments.size() && comments[nextComment] <= i)
                    ++nextComment;
            });
        if (firstOne) {
            firstRecord = false;
            // A row that names one role only, and that twice ("Japanese,
            // 日本語"), is no header but an entry of a glossary of languages.
            header = (named[0] || named[1]) && !(twice && named[0] != named[1]);
            if (header) {
                // A field the header does not name is in the first column it
                // names neither as the other field nor as a comment; without
                // one it stays empty.
                const auto unnamed = [&](std::size_t other) {
                    for (std::size_t i : nameless)
                        if (i != other)
                            return i;
                    // A column named as a role twice is no comment either.
                    for (std::size_t i = 0; i < count; ++i)
                        if (i != other &&
                            std::find(comments.begin(), comments.end(), i) == comments.end() &&
                            i != source && i != target)
                            return i;
                    return kNoColumn;
                };
                if (!named[0])
                    source = unnamed(target);
                if (!named[1])
                    target = unnamed(source);
                continue;
            }
            comments.clear();
            source = 0;
            target = 1;
        }
        if (count < 2 || source >= count || (target != kNoColumn && target >= count))
            continue;
        const std::string_view firstText = first.OneLine();
        if (firstText.empty())
            continue;
        const std::string_view secondText =
            target == kNoColumn ? std::string_view() : second.OneLine();
        sink.Add(firstText, secondText, comment);
    }
}

} // namespace glossik
