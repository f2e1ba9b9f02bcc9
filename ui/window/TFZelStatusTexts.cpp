// What the window says of a search in its status line: the note of a base
// form, the languages a TBX file lacks, the shorter text that found the
// hits, and each glossary that could not be read.
#include "window/TFZel.h"

#include "results/SearchRun.h"
#include "window/Cp932Text.h"
#include "window/ForeignContentText.h"
#include "window/FormLook.h"

#include <QFileInfo>

#include <cstring>

namespace glossik::ui {

QString TFZel::BaseFormNote(const SearchOutcome& outcome) const
{
    if (!outcome.baseFormProblem.isEmpty())
        return kBaseFormsOff.arg(outcome.baseFormProblem);
    return outcome.byBaseForm ? kFoundByBaseForm.arg(outcome.baseForm) : QString();
}

std::optional<QString> TFZel::MissingLanguagesText() const
{
    // Nothing found where a chosen pair is not in its file: that, not the
    // text, is why.
    for (const formats::GlossaryOutcome& source : unit_.Sources)
        if (source.status == LoadStatus::Loaded && source.languagesMissing)
            return kLanguagesMissing.arg(QFileInfo(source.shown).fileName(), source.languages);
    return std::nullopt;
}

QString TFZel::ShorterTextFound(const SearchOutcome& outcome) const
{
    // The fallback only ever cuts the text: a shorter one in the encoding
    // of the last pass is one of its steps.
    const bool utf8 = outcome.encoding == TextEncoding::Utf8;
    const std::string whole = utf8 ? Utf8SearchBytes(searchedFor_) : SearchBytes(searchedFor_);
    if (outcome.searchText.size() >= whole.size())
        return QString();
    return utf8 ? FromUtf8(outcome.searchText) : FromCp932(outcome.searchText);
}

QString TFZel::TroubleText(const formats::GlossaryOutcome& source) const
{
    if (source.status == LoadStatus::CannotOpen) {
        // Never given a glossary, and none at hand: the way to one is the
        // open button. Anything in the default's place is named instead.
        const QFileInfo file(source.shown);
        if (unit_.Sources.size() == 1 && unit_.TermFolder.isEmpty() &&
            source.name == QStringLiteral("word.txt") && !file.exists() && !file.isSymLink())
            return kNoGlossary;
        return tr("用語ファイル「%1」を開けませんでした。").arg(source.shown);
    }
    // Content no form reads is named in the window's own words.
    const QString looksLike = ForeignContentText(source.looksLike);
    const QString reason = !looksLike.isEmpty() ? looksLike
                           : source.reason.isEmpty()
                               ? QString::fromLocal8Bit(std::strerror(source.error))
                               : source.reason;
    return tr("用語ファイル「%1」を読み込めませんでした（%2）。").arg(source.name, reason);
}

QStringList TFZel::TroubleTexts() const
{
    QStringList troubles;
    for (const formats::GlossaryOutcome& source : unit_.Sources)
        if (source.status != LoadStatus::Loaded)
            troubles << TroubleText(source);
    return troubles;
}

} // namespace glossik::ui
