/*
 * Keeps search texts in memory, newest first, and in a file of one escaped text per line, oldest
 * first. Loading fills the memory from the file; adding and clearing change the memory, then go
 * through one merge that takes a lock, rereads the file unless clearing, puts the unsaved texts
 * after what it holds and replaces it. An add thus keeps what another writer stored meanwhile,
 * within the limits, and texts whose merge failed wait for the next one.
 */
#include "SearchHistory.h"

#include "HomeFolder.h"
#include "SettingsFile.h"
#include "SettingsLock.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace glossik {

namespace {

bool Keepable(const QString& text)
{
    return !text.isEmpty() && text.size() <= SearchHistory::kMaxEntryLength;
}

// The backslash is doubled so that a typed backslash and n stays apart from a real line break,
// which is written with a single backslash.
QString Escaped(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            line += QStringLiteral("\\\\");
        else if (c == u'\n')
            line += QStringLiteral("\\n");
        else if (c == u'\r')
            line += QStringLiteral("\\r");
        else
            line += c;
    }
    return line;
}

// The text of a line, or nothing when the line is not one this class wrote.
std::optional<QString> Unescaped(const QString& line)
{
    QString text;
    text.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f)
            return std::nullopt;
        if (c != u'\\') {
            text += c;
            continue;
        }
        // A backslash ending the line has nothing to stand for, so the line is refused.
        if (++i == line.size())
            return std::nullopt;
        const QChar next = line.at(i);
        if (next == u'\\')
            text += u'\\';
        else if (next == u'n')
            text += u'\n';
        else if (next == u'r')
            text += u'\r';
        else
            return std::nullopt;
    }
    return text;
}

// Each text once, at its newest place; the newest kMaxEntries.
QStringList Deduplicated(const QStringList& oldestFirst)
{
    QStringList newestFirst;
    // Walks back from the newest, so a, b, a gives a, b: the result runs the other way round from
    // the input.
    for (qsizetype i = oldestFirst.size() - 1;
         i >= 0 && newestFirst.size() < SearchHistory::kMaxEntries; --i)
        if (!newestFirst.contains(oldestFirst.at(i)))
            newestFirst << oldestFirst.at(i);
    return newestFirst;
}

QStringList Reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

QString SearchHistory::DefaultPath()
{
    const QString state = XdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
    return state.isEmpty() ? QString() : state + QStringLiteral("/glossik/history");
}

QByteArray SearchHistory::Encode(const QStringList& oldestFirst)
{
    QByteArray bytes;
    for (const QString& text : oldestFirst)
        bytes += Escaped(text).toUtf8() + '\n';
    return bytes;
}

QStringList SearchHistory::Decode(const QByteArray& bytes)
{
    QStringList oldestFirst;
    for (const QByteArray& line : bytes.split('\n')) {
        // Stateless, so a character cut off at the line's end is an error and costs that line
        // only.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(line);
        if (utf8.hasError())
            continue;
        const std::optional<QString> text = Unescaped(decoded);
        // Also drops the empty piece that split leaves after the last line break.
        if (text && Keepable(*text))
            oldestFirst << *text;
    }
    return oldestFirst;
}

std::optional<FileFault> SearchHistory::Load()
{
    if (path_.isEmpty())
        return std::nullopt;
    const SettingsFileContents contents = ReadSettingsFile(path_);
    if (contents.state != SettingsFileContents::State::Regular)
        return contents.fault;
    entries_ = Deduplicated(Decode(contents.bytes));
    return std::nullopt;
}

std::optional<FileFault> SearchHistory::Add(const QString& text)
{
    if (!Keepable(text))
        return std::nullopt;
    entries_.removeAll(text);
    entries_.prepend(text);
    if (entries_.size() > kMaxEntries)
        entries_.removeLast();
    // Runs oldest first, unlike entries_, to follow on from the file's order in Merge.
    unsaved_ << text;
    if (unsaved_.size() > kMaxEntries)
        unsaved_.removeFirst();
    return Merge(false);
}

std::optional<FileFault> SearchHistory::Clear()
{
    entries_.clear();
    unsaved_.clear();
    return Merge(true);
}

std::optional<FileFault> SearchHistory::Merge(bool clear)
{
    if (path_.isEmpty())
        return std::nullopt;
    const QString folder = QFileInfo(path_).absolutePath();
    if (std::optional<FileFault> fault = MakeFolders(folder, 0700))
        return fault;
    const SettingsLock lock(path_);
    if (!lock.Held())
        return lock.Fault();
    QStringList oldestFirst;
    if (!clear) {
        const SettingsFileContents contents = ReadSettingsFile(path_);
        if (contents.state != SettingsFileContents::State::Regular &&
            contents.state != SettingsFileContents::State::Absent)
            return contents.fault;
        // The unsaved texts count as newest: a file of a, b with a unsaved becomes b, a.
        oldestFirst = Decode(contents.bytes) + unsaved_;
    }
    QStringList merged = Reversed(Deduplicated(oldestFirst));
    // Within what a reader takes in: the oldest go first.
    qint64 size = 0;
    // Counts from the newest back, in encoded bytes: with a limit of 8 and sizes 5, 4, 3, the 3
    // and the 4 fit, kept stops at 1 and the first text goes.
    qsizetype kept = merged.size();
    while (kept > 0 && size + Encode({merged.at(kept - 1)}).size() <= kMaxSettingsFileSize)
        size += Encode({merged.at(--kept)}).size();
    merged = merged.mid(kept);
    const QByteArray bytes = Encode(merged);
    FileFault why;
    if (!ReplaceSettingsFile(path_, bytes, &why, 0600))
        return why;
    unsaved_.clear();
    // Takes over the merged list, so texts from other writers show up in memory too.
    entries_ = Reversed(merged);
    return std::nullopt;
}

} // namespace glossik
