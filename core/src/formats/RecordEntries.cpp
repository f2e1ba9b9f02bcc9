// The rows of a table glossary (CSV, a workbook's sheet) made entries, with
// an optional header row that names the columns: by role (source, 訳語,
// comment, ...) or by language (en, ja-JP, English, 日本語 ...).

#include "formats/RecordEntries.h"

#include "formats/FieldText.h"

#include <algorithm>
#include <cctype>

namespace glossik::detail {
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
    const std::string_view trimmed = Trimmed(cell);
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

} // namespace

void RecordEntries::AddComment(RecordCell& cell)
{
    const std::string_view part = cell.OneLine();
    if (part.empty())
        return;
    if (!comment_.empty())
        comment_ += " / ";
    comment_.append(part);
}

void RecordEntries::TakeHeader(RecordCell& cell)
{
    const std::size_t i = count_;
    switch (ColumnNamed(cell.Text())) {
    case Column::Source:
        twice_ = twice_ || named_[0];
        if (!named_[0])
            source_ = i;
        named_[0] = true;
        break;
    case Column::Target:
        twice_ = twice_ || named_[1];
        if (!named_[1])
            target_ = i;
        named_[1] = true;
        break;
    case Column::Comment:
        comments_.push_back(i);
        break;
    case Column::Other:
        if (firstNameless_ == kNoColumn)
            firstNameless_ = i;
        break;
    }
    // Kept as an entry's, should the record be none.
    if (i == 0)
        std::swap(first_, cell);
    else if (i == 1)
        std::swap(second_, cell);
    else
        AddComment(cell);
}

void RecordEntries::EndHeader()
{
    firstRecord_ = false;
    // A row that names one role only, and that twice ("Japanese, 日本語"), is
    // no header but an entry of a glossary of languages.
    header_ = (named_[0] || named_[1]) && !(twice_ && named_[0] != named_[1]);
    if (header_) {
        // A field the header does not name is in the first column it names
        // nothing in (one role named, once: every other column names a
        // comment or nothing); without one it stays empty.
        if (!named_[0])
            source_ = firstNameless_;
        if (!named_[1])
            target_ = firstNameless_;
        return;
    }
    comments_.clear();
    source_ = 0;
    target_ = 1;
}

void RecordEntries::Take(RecordCell& cell)
{
    const std::size_t i = count_;
    if (firstRecord_) {
        TakeHeader(cell);
    } else if (i == source_) {
        std::swap(first_, cell);
    } else if (i == target_) {
        std::swap(second_, cell);
    } else if (header_) {
        if (nextComment_ < comments_.size() && comments_[nextComment_] == i) {
            AddComment(cell);
            ++nextComment_;
        }
    } else if (i >= 2) {
        AddComment(cell);
    }
    ++count_;
}

void RecordEntries::End(EntrySink& sink)
{
    const std::size_t count = count_;
    const bool wasFirst = firstRecord_;
    if (wasFirst)
        EndHeader();
    if (!(wasFirst && header_) && count >= 2 && source_ < count &&
        (target_ == kNoColumn || target_ < count)) {
        const std::string_view first = first_.OneLine();
        if (!first.empty()) {
            const std::string_view second =
                target_ == kNoColumn ? std::string_view() : second_.OneLine();
            sink.Add(first, second, comment_);
        }
    }
    count_ = 0;
    nextComment_ = 0;
    first_.Clear();
    second_.Clear();
    comment_.clear();
}

} // namespace glossik::detail
