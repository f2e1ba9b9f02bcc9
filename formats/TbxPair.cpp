/*
 * Settles which two languages a TBX file is read in, and lists the languages it names. Both tasks
 * go through Languages, which keeps its results in one map behind a mutex, by the name opened. The
 * lock is held for the look-up and again for the store, but not while the file is read, so two
 * threads may read the same file and the later store stays. Results are returned as copies, since
 * another thread may clear the map.
 */
#include "TbxPair.h"

#include "glossik/Cp932Encoding.h"
#include "glossik/TbxLanguages.h"

#include <QFileInfo>

#include <map>
#include <mutex>

namespace glossik::formats {
namespace {

struct Kept {
    qint64 size = -1;
    qint64 changed = 0;
    TbxLanguageList list;
    QString error;
};

// A few files' languages; a window searches a handful of glossaries.
constexpr std::size_t kFilesKept = 32;

std::mutex& CacheLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, Kept>& Cache()
{
    static std::map<std::string, Kept> cache;
    return cache;
}

// The file's languages as it stands now: gathered again when its size or
// time has changed since.
Kept Languages(const std::string& open, const std::atomic<bool>* cancel = nullptr)
{
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(open)));
    // Size and time are taken before the read, so a file that changes meanwhile is stored under
    // its old state and gathered again next time.
    const qint64 size = info.size();
    const qint64 changed = info.lastModified().toMSecsSinceEpoch();
    {
        const std::lock_guard<std::mutex> hold(CacheLock());
        const auto kept = Cache().find(open);
        if (kept != Cache().end() && kept->second.size == size && kept->second.changed == changed)
            return kept->second;
    }
    Kept fresh;
    fresh.size = size;
    fresh.changed = changed;
    TbxOptions options;
    options.cp932 = &encoding::DecodeAt;
    std::string error;
    // Unless cancelled, a failed read is kept too, with its error, until the file's size or time
    // changes.
    if (ReadTbxLanguages(open, options, fresh.list, error, cancel) != LoadStatus::Loaded) {
        fresh.error = QString::fromStdString(error);
        // A search given up learnt nothing of the file.
        if (cancel && cancel->load())
            return fresh;
    }
    const std::lock_guard<std::mutex> hold(CacheLock());
    // A full map is emptied whole; the cost is only that files still in use are gathered once
    // more.
    if (Cache().size() >= kFilesKept)
        Cache().clear();
    Cache()[open] = fresh;
    return fresh;
}

} // namespace

QString TbxPair::Shown() const
{
    if (first.empty() || second.empty())
        return QString();
    return QString::fromStdString(first) + QStringLiteral(" → ") + QString::fromStdString(second);
}

TbxPair PairFor(const std::string& open, const QString& chosen, const std::atomic<bool>* cancel)
{
    const TbxLanguageList list = Languages(open, cancel).list;
    TbxPair pair;
    TbxOptions options;
    // A choice that does not parse counts as none and falls through to the file's own languages.
    if (!chosen.isEmpty() && ParseTbxLanguages(chosen.toStdString(), options)) {
        pair.first = options.first;
        pair.second = options.second;
        // A cut list cannot prove that a language is absent, so missing is set only from a
        // complete one.
        pair.missing = !list.cut && (!list.Has(pair.first) || !list.Has(pair.second));
        return pair;
    }
    if (JapaneseWithEnglish(list, options) || DocumentPair(list, options)) {
        pair.first = options.first;
        pair.second = options.second;
    }
    return pair;
}

QStringList LanguagesOf(const std::string& open, QString* error)
{
    const Kept kept = Languages(open);
    // A good read writes an empty string here, replacing any message the caller's string held.
    if (error)
        *error = kept.error;
    QStringList languages;
    for (const std::string& language : kept.list.sections)
        languages << QString::fromStdString(language);
    return languages;
}

} // namespace glossik::formats
