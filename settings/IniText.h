#pragma once
// The settings file's INI text, read and written in memory the way QSettings
// reads and writes its INI format, so that files made by either stay
// interchangeable. Keeping the text in memory lets the store decide how the
// file is opened (never blocking on a special file) and how it is replaced
// (a checked, synced copy renamed over it), which QSettings does not let us.
// QSettings (Qt 6.4) cannot be the store itself: on a nearly full disk its
// sync() replaces the file with an empty one and reports no error (the save
// file drops the error of its last flush); it waits for ever on a lock held
// by a hung window and half a minute on one a killed window left; its lock
// file needs room beside the settings; it says only that a write failed,
// never why; and the values of a failed write stay in its cache and go out
// with the next write. SettingsFormatTest holds the text to what both write.

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace glossik {

// What a stored value reads as, in the terms the store needs.
struct IniValue {
    enum class Kind {
        Text,       // a plain string
        EmptyBytes, // "@ByteArray()" and the like: typed, but without data
        Other       // a list or any typed value with data
    };
    Kind kind = Kind::Other;
    QString text; // for Text

    bool operator==(const IniValue&) const = default;
};

class IniText {
public:
    // Never fails: what cannot be made out is skipped, as QSettings does;
    // values under keys that cannot be looked up are left out too.
    static IniText Parse(QByteArrayView data);

    // key: "SECTION/NAME", as QSettings names a value.
    std::optional<IniValue> Value(const QString& key) const;
    void SetText(const QString& key, const QString& text);
    QStringList Keys() const { return entries_.keys(); }

    // Sections in name order, the root one first as [General], names sorted
    // in each, as QSettings writes them. Typed values keep their stored text.
    QByteArray Serialize() const;

    // Same keys, each reading the same.
    bool SameValues(const IniText& other) const;
    // Drops the values that other lacks or reads differently.
    void KeepOnlySameAs(const IniText& other);

    // Whether QSettings can look the key up at all: no empty key or group
    // (as in "a//b" or "a/"), which it never finds, and which do not come
    // back the same when written.
    static bool Reachable(const QString& key);

private:
    struct Entry {
        QByteArray raw; // the stored text after "=", kept for typed values
        IniValue value;
    };
    QMap<QString, Entry> entries_;
};

// The INI form of a string value, quotes and escapes included.
QByteArray IniEscapedText(const QString& text);

} // namespace glossik
