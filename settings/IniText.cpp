#include "IniText.h"

#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace glossik {

namespace {

// The characters that shape a line: blanks around it, and those that end,
// escape, quote or split it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The comma is not among these: it splits a value, which is for UnescapedValue to see, and does
// not end a line.
bool IsSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// Both start and equals count from the beginning of the data, not of the line, so Parse subtracts
// start before it cuts a line at its '='.
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1; // offset of the first unquoted '=' in data, or -1
};

// One logical line from pos on: leading blanks and ';' comment lines are
// skipped, a backslash carries the line over a line end, a quoted part runs
// on across line ends, and an unquoted ';' ends the line.
bool ReadLine(QByteArrayView data, qsizetype& pos, Line& line)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = pos;
    while (line.start < size && IsBlank(data[line.start]))
        ++line.start;

    qsizetype i = line.start;
    while (i < size) {
        char c = data[i];
        if (!IsSpecial(c)) {
            ++i;
            continue;
        }
        ++i;
        if (c == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                // The line end is left for the next call, which skips it as a leading blank.
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                // The character after a backslash is passed over whatever it is, so an escaped
                // quote does not open or close a quoted part. An escaped CR LF pair counts as one
                // line end; otherwise its second half would end the line.
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            // A quote that is never closed carries the line on to the end of the data; EndsItsLine
            // exists to keep such a value from being written.
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == line.start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && IsBlank(data[i]))
                    ++i;
                line.start = i;
            } else if (!inQuotes) {
                // The ';' is left in place, so the next call finds it first and skips the rest as
                // a comment: "a=1;x", then "b=2" on the next line, gives the lines "a=1" and
                // "b=2".
                --i;
                break;
            }
        }
    }
    pos = i;
    line.length = i - line.start;
    // The length is zero only when nothing but blanks and comments was left, so false means the
    // end of the data and stops the loop in Parse.
    return line.length > 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A key or section name: '\' separates groups as '/' does, "%XX" and
// "%UXXXX" stand for one character.
QString UnescapedKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    QString result;
    result.reserve(decoded.size());
    qsizetype i = 0;
    while (i < decoded.size()) {
        const QChar c = decoded.at(i);
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        // A '%' as the last character has no digits after it and stands for itself.
        if (c != u'%' || i == decoded.size() - 1) {
            result += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        qsizetype digits = 2;
        if (decoded.at(first) == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        // "%41" gives "A" and "%U3042" gives one UTF-16 unit, so a character outside the basic
        // plane takes two such groups. When too few characters are left, ok stays false.
        const ushort code = first + digits > decoded.size()
                                ? 0
                                : QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            // Without valid digits only the '%' is taken, and what follows is read as ordinary
            // text: "%zz" stays "%zz".
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// Drops blanks from the end but never below limit, the length up to which the text came from
// escapes or quotes. A value written as a, \t and two blanks gives "a", a tab and two blanks with
// limit 2, so the tab stays and the blanks go.
void ChopTrailingBlanks(QString& text, qsizetype limit)
{
    qsizetype n = text.size();
    while (n > limit && (text.at(n - 1) == u' ' || text.at(n - 1) == u'\t'))
        --n;
    text.truncate(n);
}

// The text after "=": quotes, escapes and line continuations resolved.
// Returns whether it is a list (an unquoted comma), which is not text.
bool UnescapedValue(QByteArrayView raw, QString& text)
{
    static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                           {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                           {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool isList = false;
    bool inQuotes = false;
    // Set by the first quote and kept until a comma: it turns off the chopping of trailing blanks,
    // so a quoted "a " keeps its blank.
    bool quoted = false;
    qsizetype i = 0;
    const qsizetype size = raw.size();
    auto skipBlanks = [&] {
        while (i < size && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
    };
    skipBlanks();
    qsizetype chopLimit = 0;
    while (i < size) {
        const char c = raw[i];
        if (c == '\\') {
            ++i;
            if (i >= size)
                return isList;
            const char e = raw[i++];
            const auto* simple = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                              [e](const char(&pair)[2]) { return pair[0] == e; });
            if (simple != std::end(kEscapes)) {
                text += QLatin1Char((*simple)[1]);
            } else if (e == 'x' || (e >= '0' && e <= '7')) {
                // A run of hex (after x) or octal digits makes one UTF-16
                // unit; the value wraps as it does in QSettings.
                const bool hex = e == 'x';
                char16_t value = hex ? 0 : char16_t(e - '0');
                // "\x" without a hex digit after it adds nothing, and the character that follows
                // is read afresh.
                if (hex && (i >= size || HexDigit(raw[i]) < 0)) {
                    if (i >= size)
                        return isList;
                    chopLimit = text.size();
                    continue;
                }
                while (i < size) {
                    const int digit = hex                                ? HexDigit(raw[i])
                                      : (raw[i] >= '0' && raw[i] <= '7') ? raw[i] - '0'
                                                                         : -1;
                    if (digit < 0)
                        break;
                    // The run has no length limit: "\x12345" wraps to 0x2345. In octal, "\101"
                    // goes 1, 8, 65 and gives "A". This is why IniEscapedText must also escape a
                    // digit that follows a numeric escape.
                    value = char16_t((value << (hex ? 4 : 3)) + digit);
                    ++i;
                }
                text += QChar(value);
                if (i >= size)
                    return isList;
            } else if (e == '\n' || e == '\r') {
                // An escaped line end joins two lines and adds no text. Only a differing second
                // character is skipped, so CR LF counts once but two line feeds do not.
                if (i < size && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != e)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes) {
            // One unquoted comma settles it: nothing resets isList, and ParsedValue then ignores
            // the text. The rest is still walked through, item by item.
            isList = true;
            if (!quoted)
                ChopTrailingBlanks(text, chopLimit);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
            continue;
        }
        // Starting one past i makes sure that a comma inside quotes is taken as text, since
        // stopping on it again would loop forever. The bytes that end a run are ASCII and never
        // occur within a UTF-8 sequence, so no character is cut before decoding.
        qsizetype j = i + 1;
        while (j < size && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',')
            ++j;
        text += QString::fromUtf8(raw.sliced(i, j - i));
        i = j;
    }
    if (!quoted)
        ChopTrailingBlanks(text, chopLimit);
    return isList;
}

// "@Rect(1 2 3 4)": the words between the parentheses.
qsizetype ArgumentCount(const QString& text, qsizetype open)
{
    // open is the place of the parenthesis, and the text must end in ')', which ValueOf has
    // checked. Three blanks in "1 2 3 4" make four words.
    return text.sliced(open + 1).chopped(1).count(u' ') + 1;
}

// Only strings and empty byte arrays keep a meaning here. Everything else, a value the stream
// could not read included, becomes a default IniValue and lives on in its raw bytes.
IniValue Classified(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return {IniValue::Kind::Text, value.toString()};
    if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty())
        return {IniValue::Kind::EmptyBytes, {}};
    return {};
}

// What QSettings makes of a stored string: "@" starts a typed value.
IniValue ValueOf(const QString& text)
{
    if (!text.startsWith(u'@'))
        return {IniValue::Kind::Text, text};
    if (text.endsWith(u')')) {
        // The opening is 11 characters long, so a length of 12 means that nothing stands between
        // the parentheses.
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.size() == 12 ? IniValue{IniValue::Kind::EmptyBytes, {}} : IniValue{};
        if (text.startsWith(QLatin1String("@String(")))
            return {IniValue::Kind::Text, text.sliced(8).chopped(1)};
        const bool variant = text.startsWith(QLatin1String("@Variant("));
        if (variant || text.startsWith(QLatin1String("@DateTime("))) {
            // Each character stands for one byte of a serialized QVariant, hence Latin-1. The two
            // forms are written with different stream versions and must be read with the same
            // ones. The closing parenthesis stays behind the serialized bytes.
            QByteArray bytes = text.sliced(variant ? 9 : 10).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(variant ? QDataStream::Qt_4_0 : QDataStream::Qt_5_6);
            QVariant value;
            stream >> value;
            return Classified(value);
        }
        // A wrong number of words falls through to the end, so "@Rect(1 2)" is plain text.
        if (text.startsWith(QLatin1String("@Rect(")) && ArgumentCount(text, 5) == 4)
            return {};
        if ((text.startsWith(QLatin1String("@Size(")) ||
             text.startsWith(QLatin1String("@Point("))) &&
            ArgumentCount(text, text.indexOf(u'(')) == 2)
            return {};
        if (text == QLatin1String("@Invalid()"))
            return {};
    }
    // Undoes the mark that IniEscapedText puts before text starting with '@': "@@home" reads as
    // "@home".
    if (text.startsWith(QLatin1String("@@")))
        return {IniValue::Kind::Text, text.sliced(1)};
    return {IniValue::Kind::Text, text};
}

IniValue ParsedValue(QByteArrayView raw)
{
    QString text;
    if (UnescapedValue(raw, text))
        return {};
    return ValueOf(text);
}

// The reverse of UnescapedKey, one UTF-16 unit at a time: "a b/c" becomes "a%20b\c", and U+3042
// becomes "%U3042". Units up to 0xFF get two digits and all others four, the two lengths
// UnescapedKey expects.
QByteArray EscapedKey(const QString& key)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray result;
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            result += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.') {
            result += char(c);
        } else if (c <= 0xFF) {
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 0xF];
        } else {
            result += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                result += kHex[(c >> shift) & 0xF];
        }
    }
    return result;
}

// Whether a stored value's text, written back after "name=", still ends its
// own line: one from a damaged file may hold an open quote or end in a
// backslash, and would swallow the lines after it.
bool EndsItsLine(const QByteArray& raw)
{
    // Puts the value behind a one-letter key and asks ReadLine to read it back: the line must end
    // just before the added line feed. An open quote takes the line feed in, and an unquoted ';'
    // ends the line too early; both fail the length test.
    const QByteArray text = "k=" + raw + '\n';
    qsizetype pos = 0;
    Line line;
    return ReadLine(text, pos, line) && line.start == 0 && line.equals == 1 &&
           line.length == text.size() - 1;
}

} // namespace

QByteArray IniEscapedText(const QString& value)
{
    // A string that looks typed is marked as a plain one; one with a NUL is
    // marked too, as QSettings does, though the escapes alone would carry it.
    const QString text = value.contains(QChar(0)) ? QStringLiteral("@String(%1)").arg(value)
                         : value.startsWith(u'@') ? u'@' + value
                                                  : value;
    QByteArray result;
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar qc = text[at];
        const char16_t c = qc.unicode();
        // A file name's byte that is no UTF-8, as the window keeps it (a lone
        // U+DC80-U+DCFF, formats/FileNameText.h), has no UTF-8 form: its
        // number, which reads back as it is (here and in QSettings).
        if (c >= 0xDC80 && c <= 0xDCFF && !(at > 0 && text[at - 1].isHighSurrogate())) {
            result += "\\x" + QByteArray::number(c, 16);
            escapeNextIfHex = true;
            continue;
        }
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        // A digit right after a numeric escape would be read as part of it.
        if (escapeNextIfHex && c < 0x80 && HexDigit(char(c)) >= 0) {
            result += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        case u'\0':
            result += "\\0";
            escapeNextIfHex = true;
            break;
        case u'\a':
            result += "\\a";
            break;
        case u'\b':
            result += "\\b";
            break;
        case u'\f':
            result += "\\f";
            break;
        case u'\n':
            result += "\\n";
            break;
        case u'\r':
            result += "\\r";
            break;
        case u'\t':
            result += "\\t";
            break;
        case u'\v':
            result += "\\v";
            break;
        case u'"':
        case u'\\':
            result += '\\';
            result += char(c);
            break;
        default:
            if (c <= 0x1F) {
                result += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHex = true;
            } else {
                result += QByteArray(toUtf8(QStringView(&qc, 1)));
            }
        }
    }
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' ')) {
        result.prepend('"');
        result += '"';
    }
    return result;
}

IniText IniText::Parse(QByteArrayView data)
{
    struct Found {
        QString section; // "" for the root, else the name and '/'
        QString key;
        QByteArray raw;
    };
    std::vector<Found> found;
    // A UTF-8 byte order mark is skipped, or it would become part of the first header or key.
    qsizetype pos = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString section;
    Line line;
    while (ReadLine(data, pos, line)) {
        const QByteArrayView text = data.sliced(line.start, line.length);
        if (text.front() == '[') {
            // A header without its ']' takes the rest of the line as its name.
            const qsizetype close = text.indexOf(']');
            const QByteArrayView name =
                (close < 0 ? text.sliced(1) : text.sliced(1, close - 1)).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
                continue;
            }
            // "[General]" means the root, so a section really called that is stored as
            // "[%General]"; only the '%' is taken off.
            section = name.compare("%general", Qt::CaseInsensitive) == 0
                          ? QString::fromLatin1(name.sliced(1))
                          : UnescapedKey(name);
            section += u'/';
            continue;
        }
        if (line.equals < 0)
            continue;
        const qsizetype equals = line.equals - line.start;
        found.push_back({section, UnescapedKey(text.first(equals).trimmed()),
                         text.sliced(equals + 1).toByteArray()});
    }
    // Sections of one name are read together, in name order; a later value
    // of a key wins.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.section < b.section; });
    IniText ini;
    // insert replaces, so the last of equal keys stays, and the stable sort keeps file order
    // within a section. Key "b\c" in "[a]" and key "c" in "[a/b]" both make "a/b/c"; section
    // "a/b/" sorts after "a/", so its value wins wherever it stands in the file.
    for (Found& f : found) {
        if (!Reachable(f.section + f.key))
            continue;
        Entry entry{std::move(f.raw), {}};
        // Read from entry.raw, since f.raw has just been moved from.
        entry.value = ParsedValue(entry.raw);
        ini.entries_.insert(f.section + f.key, std::move(entry));
    }
    return ini;
}

// nullopt means that the key is absent; a value that is neither text nor empty bytes still comes
// back, with its kind saying so.
std::optional<IniValue> IniText::Value(const QString& key) const
{
    const auto it = entries_.constFind(key);
    if (it == entries_.constEnd())
        return std::nullopt;
    return it->value;
}

void IniText::SetText(const QString& key, const QString& text)
{
    // The value as it will read back: a lone surrogate, say, cannot be
    // stored and comes back as U+FFFD.
    Entry entry{IniEscapedText(text), {}};
    entry.value = ParsedValue(entry.raw);
    entries_.insert(key, std::move(entry));
}

QByteArray IniText::Serialize() const
{
    // Split at the first '/': the section, then the name within it.
    QMap<QString, QMap<QString, const Entry*>> sections;
    // "a/b/c" goes to section "a" under the name "b/c", written as "b\c"; a key without a slash
    // belongs to the root. The inner maps only point into entries_, which must not change until
    // the text is built.
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QString() : it.key().first(slash);
        const QString name = slash < 0 ? it.key() : it.key().sliced(slash + 1);
        sections[section].insert(name, &it.value());
    }
    QByteArray out;
    for (auto s = sections.constBegin(); s != sections.constEnd(); ++s) {
        if (s != sections.constBegin())
            out += '\n';
        QByteArray header = EscapedKey(s.key());
        // The root has an empty name and is written as "General"; a section of that name gets the
        // '%' so that Parse does not take it for the root.
        if (header.isEmpty())
            header = "General";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "%General";
        out += '[' + header + "]\n";
        for (auto e = s->constBegin(); e != s->constEnd(); ++e) {
            const Entry& entry = **e;
            // Text is written afresh; a typed value keeps its own form,
            // unless that form would spoil the lines after it.
            const bool text = entry.value.kind == IniValue::Kind::Text;
            if (!text && !EndsItsLine(entry.raw))
                continue;
            out += EscapedKey(e.key()) + '=';
            out += text ? IniEscapedText(entry.value.text) : entry.raw;
            out += '\n';
        }
    }
    return out;
}

// Refuses keys with an empty part: "", "/a", "a/" and "a//b". In Parse this drops a line such as
// "=1", whose name is empty, in the root as well as in a section.
bool IniText::Reachable(const QString& key)
{
    return !key.isEmpty() && !key.startsWith(u'/') && !key.endsWith(u'/') &&
           !key.contains(QLatin1String("//"));
}

// Leaves only the keys that both sides hold with equal values. The raw bytes are not compared, so
// two spellings of one text, quoted and unquoted, count as the same.
void IniText::KeepOnlySameAs(const IniText& other)
{
    entries_.removeIf([&other](const QMap<QString, Entry>::iterator& it) {
        const auto match = other.entries_.constFind(it.key());
        return match == other.entries_.constEnd() || !(match->value == it->value);
    });
}

bool IniText::SameValues(const IniText& other) const
{
    // With equal counts, finding each key of this side in the other proves that the other has no
    // key beyond them, so one pass is enough.
    if (entries_.size() != other.entries_.size())
        return false;
    for (auto it = entries_.constBegin(); it != entries_.constEnd(); ++it) {
        const auto match = other.entries_.constFind(it.key());
        if (match == other.entries_.constEnd() || !(match->value == it->value))
            return false;
    }
    return true;
}

} // namespace glossik
