#pragma once
// The searches a person ran, kept across starts in a private file of its
// own (not the settings file, which older readers share): one text a line,
// UTF-8, oldest first, a line break or backslash in a text written as \n,
// \r or \\. At most kMaxEntries texts, each once.
//
// The file is only ever replaced whole (SettingsFile's synced temporary,
// renamed), under a lock beside it, after merging what is there with what
// this window added since its last write: two windows adding at once both
// keep their texts. A file that cannot be trusted (not a regular file, far
// too large) is never read; a line that is not a text (bad bytes, a bad
// escape, a control character) is left out. A write that fails keeps the
// texts it would have written, for the next one.

#include "FileFault.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace glossik {

class SearchHistory {
public:
    static constexpr int kMaxEntries = 500;
    // A longer text (a pasted page) is searched, not remembered.
    static constexpr int kMaxEntryLength = 1000;

    // No file: the history lives only as long as the object.
    SearchHistory() = default;
    explicit SearchHistory(QString path) : path_(std::move(path)) {}

    // $XDG_STATE_HOME/glossik/history, with ~/.local/state when it is unset
    // or not absolute; empty when there is no home to put it in.
    static QString DefaultPath();

    // Reads the file; says why when it was there but not read.
    std::optional<FileFault> Load();
    // Remembers text as the newest and writes the file; a text already
    // there moves to the front. Empty and over-long texts are left out.
    std::optional<FileFault> Add(const QString& text);
    // Empties the history and its file.
    std::optional<FileFault> Clear();

    // Newest first.
    const QStringList& Entries() const { return entries_; }
    const QString& Path() const { return path_; }

    // The file's text for entries given oldest first, and back.
    static QByteArray Encode(const QStringList& oldestFirst);
    static QStringList Decode(const QByteArray& bytes);

private:
    // Under the lock: the file's texts, then the unwritten ones, written back.
    std::optional<FileFault> Merge(bool clear);

    QString path_;
    QStringList entries_; // newest first
    QStringList unsaved_; // added since the last write that worked, oldest first
};

} // namespace glossik
