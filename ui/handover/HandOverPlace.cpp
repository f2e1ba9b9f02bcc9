/*
 * Works out a file-name-safe key for the display a window would open on, so that processes started
 * for the same display arrive at the same key. An explicit option wins over its environment
 * variable, and the platform decides which display variable counts. With no platform named, X is
 * preferred to Wayland when both are set.
 */
#include "handover/HandOverPlace.h"

#include <QRegularExpression>

namespace glossik::ui {
namespace {

QString FileNamePart(const QString& key)
{
    // Each other character becomes one underscore, so a Wayland display given as a path,
    // "/run/w-1", yields "_run_w-1" and adds no folder level.
    QString part;
    for (const QChar c : key) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_' ||
                           c == u':';
        part += plain ? c : QChar(u'_');
    }
    return part;
}

QString XDisplayKey(const QString& display)
{
    static const QRegularExpression form(QStringLiteral("^(?:unix)?(:\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch local = form.match(display);
    if (local.hasMatch())
        return local.captured(1);
    // A remote display keeps its host: "host:10.0" gives "host:10". Text matching neither form is
    // returned unchanged.
    static const QRegularExpression screen(QStringLiteral("^(.*:\\d+)\\.\\d+$"));
    const QRegularExpressionMatch remote = screen.match(display);
    return remote.hasMatch() ? remote.captured(1) : display;
}

} // namespace

QString DisplayKey(const QString& displayOption, const QString& platformOption,
                   const Environment& environment)
{
    QString platform = platformOption;
    if (platform.isEmpty())
        platform = QString::fromLocal8Bit(environment("QT_QPA_PLATFORM"));
#ifdef Q_OS_WIN
    // Windows has one desktop per session, whatever DISPLAY may say.
    if (platform.isEmpty())
        platform = QStringLiteral("windows");
#endif
    // Keeps the first platform of a list and drops its parameters: "wayland;xcb" gives "wayland".
    platform = platform.section(u';', 0, 0).section(u':', 0, 0);
    const QString x =
        displayOption.isEmpty() ? QString::fromLocal8Bit(environment("DISPLAY")) : displayOption;
    const QString wayland = QString::fromLocal8Bit(environment("WAYLAND_DISPLAY"));
    if (platform.isEmpty() || platform == QStringLiteral("xcb")) {
        if (!x.isEmpty())
            return FileNamePart(XDisplayKey(x));
        if (platform.isEmpty() && !wayland.isEmpty())
            return FileNamePart(wayland);
        // Also reached when xcb is asked for without an X display, even if a Wayland one is set.
        return {};
    }
    if (platform.startsWith(QStringLiteral("wayland")))
        return wayland.isEmpty() ? QStringLiteral("wayland-0") : FileNamePart(wayland);
    return FileNamePart(platform);
}

} // namespace glossik::ui
