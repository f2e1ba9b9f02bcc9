/*
 * Turns the argument list into a CommandLine without acting on it: one pass sorts the arguments
 * into the program's own options, Qt's options and plain arguments, and the checks after it settle
 * what the combination means. Plain arguments are collected first, because only the end of the
 * pass tells whether they are files for --open or the one text to look up. Bad usage is reported
 * through `error`, with the other fields left as far as they were filled, so they describe a valid
 * request only while `error` is empty.
 */
#include "handover/CommandLine.h"

#include "FileNameText.h"

#include <QFileInfo>
#include <QSet>

namespace glossik::ui {
namespace {

// Qt's options that take a value in the next argument, and those that take
// none (QGuiApplication's, the xcb platform's and QApplication's).
const QSet<QString>& QtValueOptions()
{
    // Built once, on the first call, and kept from then on, so the returned reference stays valid.
    // The names stand without dashes, as ParseCommandLine strips them before asking.
    static const QSet<QString> options{
        QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon"),
        QStringLiteral("geometry"),
        QStringLiteral("title"),
        QStringLiteral("icon"),
        QStringLiteral("session"),
        QStringLiteral("display"),
        QStringLiteral("name"),
        QStringLiteral("style"),
        QStringLiteral("stylesheet"),
        QStringLiteral("visual"),
        QStringLiteral("cmap"),
        QStringLiteral("ncols"),
    };
    return options;
}

const QSet<QString>& QtFlagOptions()
{
    static const QSet<QString> options{
        QStringLiteral("reverse"), QStringLiteral("nograb"),      QStringLiteral("dograb"),
        QStringLiteral("sync"),    QStringLiteral("widgetcount"), QStringLiteral("testability"),
    };
    return options;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder)
{
    CommandLine line;
    QStringList texts;
    // Turned off by "--", after which even "--open" is a plain argument.
    bool options = true;
    bool open = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!options || !argument.startsWith(u'-') || argument == QStringLiteral("-")) {
            texts << argument;
            continue;
        }
        if (argument == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (argument == QStringLiteral("--selection")) {
            line.source = line.source == CommandLine::Source::Clipboard
                              ? CommandLine::Source::Text // marks the clash below
                              : CommandLine::Source::Selection;
            continue;
        }
        if (argument == QStringLiteral("--clipboard")) {
            line.source = line.source == CommandLine::Source::Selection
                              ? CommandLine::Source::Text
                              : CommandLine::Source::Clipboard;
            continue;
        }
        if (argument == QStringLiteral("--in-text")) {
            line.inText = true;
            continue;
        }
        if (argument == QStringLiteral("--open")) {
            open = true;
            continue;
        }
        // Parsing goes on, so a bad argument after --help still sets `error` beside `help`.
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            line.help = true;
            continue;
        }
        if (argument == QStringLiteral("--version")) {
            line.version = true;
            continue;
        }
        // Qt takes its options with one dash or two, and some as -name=value.
        QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
        // Split at the first equals sign: "-title=a=b" gives the name "title" and the value "a=b".
        const qsizetype equals = name.indexOf(u'=');
        QString value;
        const bool inline_value = equals >= 0;
        if (inline_value) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        // Without a value this one falls through to the unknown-option error.
        if (name == QStringLiteral("qmljsdebugger") && inline_value)
            continue;
        // A flag counts only without a value: -sync is skipped, while -sync=1 ends as an unknown
        // option.
        if (QtFlagOptions().contains(name) && !inline_value)
            continue;
        if (QtValueOptions().contains(name)) {
            if (!inline_value) {
                if (i + 1 >= arguments.size()) {
                    line.error = QStringLiteral("option %1 needs a value").arg(argument);
                    return line;
                }
                // Stepping past the value keeps it from being read as a text or an option: "-title
                // --open" takes "--open" as the title.
                value = arguments[++i];
            }
            // Only these two values are kept in the result; for the other options the value is
            // just stepped over.
            if (name == QStringLiteral("display"))
                line.displayOption = value;
            else if (name == QStringLiteral("platform"))
                line.platformOption = value;
            continue;
        }
        line.error = QStringLiteral("unknown option %1").arg(argument);
        return line;
    }
    // No plain argument has been turned into a source yet, so Source::Text can only mean that
    // --selection and --clipboard were both given.
    if (line.source == CommandLine::Source::Text) {
        line.error = QStringLiteral("--selection and --clipboard exclude each other");
        return line;
    }
    // Checked after the loop, so --open may stand before or after its files and the options it
    // clashes with.
    if (open) {
        if (line.inText) {
            line.error = QStringLiteral("--open and --in-text exclude each other");
            return line;
        }
        if (line.source != CommandLine::Source::None) {
            line.error = QStringLiteral("--open and --selection or --clipboard exclude each other");
            return line;
        }
        // Named from the folder the command runs in: the window may run
        // in another. No file at all opens the window as always.
        for (const QString& file : texts) {
            // As text, so that a name's bytes that are no UTF-8 stay as they are.
            const bool named = QDir::isAbsolutePath(file) || QDir::isAbsolutePath(currentFolder);
            // From /home/u, "../a.txt" becomes "/home/a.txt". With an empty currentFolder "a.txt"
            // would come out as "/a.txt", a wrong but absolute name, which is why `named` is
            // tested before `whole` is used.
            const QString whole =
                QDir::cleanPath(QDir::isAbsolutePath(file) ? file : currentFolder + u'/' + file);
            if (!named) {
                line.error =
                    QStringLiteral("cannot tell where %1 is: the current folder is gone").arg(file);
                return line;
            }
            line.files << whole;
        }
        if (!line.files.isEmpty())
            line.source = CommandLine::Source::Open;
        return line;
    }
    // Two unquoted words arrive as two arguments and are refused, not joined.
    if (texts.size() > 1) {
        line.error = QStringLiteral("one text at a time (quote a text with blanks)");
        return line;
    }
    if (!texts.isEmpty()) {
        if (line.source != CommandLine::Source::None) {
            line.error = QStringLiteral("a text and --selection or --clipboard exclude each other");
            return line;
        }
        // An empty argument still counts as a text: it gives Source::Text with an empty `text`.
        line.source = CommandLine::Source::Text;
        // A text's bytes that are no UTF-8 read as U+FFFD, as they always did.
        line.text = QString::fromUtf8(formats::NameBytes(texts.first()));
    }
    // This has to follow the step above, since in "--in-text word" the plain argument becomes the
    // source only there.
    if (line.inText && line.source == CommandLine::Source::None)
        line.error = QStringLiteral("--in-text needs a text, --selection or --clipboard");
    return line;
}

// The options listed here are not derived from ParseCommandLine, so a change to either has to be
// made in both.
QString Usage()
{
    return QStringLiteral(
        "Usage: glossik [QT-OPTIONS] [--in-text] [TEXT | --selection | --clipboard]\n"
        "       glossik [QT-OPTIONS] --open FILE...\n"
        "Opens the 用語検索 window. With a text, looks it up: in the window of this\n"
        "user already open on this display, which comes to the front, or in a new one.\n"
        "\n"
        "  TEXT          the text to look up (its first line, blanks trimmed);\n"
        "                after -- it may begin with a dash\n"
#ifdef Q_OS_WIN
        "  --selection   look up the clipboard (Windows has no primary selection)\n"
#else
        "  --selection   look up the selected text (the primary selection), or the\n"
        "                clipboard when nothing is selected\n"
#endif
        "  --clipboard   look up the clipboard\n"
        "  --in-text     list the glossary terms that occur in the text, the\n"
        "                selection or the clipboard, each with where it stands\n"
        "                (the window's 文 mode, Ctrl+T); the text is taken whole,\n"
        "                line ends as blanks, up to 64 KiB\n"
        "  --open FILE...  search these glossaries from now on, as the open-file\n"
        "                button does (what a file manager's \"Open with\" gives)\n"
        "  -h, --help    show this help and exit\n"
        "  --version     show the version and exit\n"
        "\n"
        "Qt's options (-platform NAME, -display NAME, -style NAME, ...) are taken too.\n"
        "\n"
        "Exit status: 0 when the text was handed to the open window or the window\n"
        "closed normally, 1 when the open window did not answer or start-up failed,\n"
        "2 on bad usage or when there is no display.\n");
}

} // namespace glossik::ui
