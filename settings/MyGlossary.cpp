/*
 * Builds the path of a tab-separated term file and appends single terms to it. Each field is
 * cleaned before anything touches the disk; then come the folder, the lock beside the file and the
 * append, in that order because the lock needs the folder.
 */
#include "MyGlossary.h"

#include "HomeFolder.h"
#include "SettingsFile.h"
#include "SettingsLock.h"

#include <QFileInfo>

namespace glossik {

QString MyGlossaryPath()
{
    const QString data = XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    return data.isEmpty() ? QString() : data + QStringLiteral("/glossik/my-glossary.tsv");
}

QString TermField(const QString& text)
{
    QString field = text;
    for (QChar& c : field)
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    return field.trimmed();
}

std::optional<FileFault> AppendTerm(const QString& path, const TermLine& term)
{
    const QString source = TermField(term.source), target = TermField(term.target),
                  comment = TermField(term.comment);
    // Checked after cleaning, so a source of nothing but blanks or tabs counts as empty too.
    if (source.isEmpty() || target.isEmpty())
        return std::nullopt;
    if (std::optional<FileFault> fault = MakeFolders(QFileInfo(path).absolutePath()))
        return fault;
    const SettingsLock lock(path);
    if (!lock.Held())
        return lock.Fault();
    QByteArray line = source.toUtf8() + '\t' + target.toUtf8();
    if (!comment.isEmpty())
        line += '\t' + comment.toUtf8();
    line += '\n';
    return AppendToFile(path, line);
}

} // namespace glossik
