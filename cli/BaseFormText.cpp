/*
 * Turns the typed text into its base form for a further search round. The text first becomes
 * UTF-8, the shared analysers reduce it, and the result goes into the caller's round, along with a
 * hook that supplies a UTF-8 glossary's version on demand.
 */
#include "BaseFormText.h"

#include "ExitStatus.h"

#include "glossik/BaseForms.h"
#include "glossik/Cp932Encoding.h"

#include <cstdio>
#include <optional>

namespace glossik::cli {

bool BaseFormsReady()
{
    const BaseForms& forms = BaseForms::Shared();
    if (forms.Ready())
        return true;
    std::fprintf(stderr, "glossik-search: --base-forms: %s; searching without base forms\n",
                 forms.Problem().c_str());
    return false;
}

bool PrepareBaseFormRound(const char* text, TerminalText* terminal, BaseFormRound& round)
{
    if (!BaseFormsReady())
        return false;
    const std::optional<std::string> utf8 =
        terminal ? terminal->Utf8Of(text) : encoding::Utf8SearchTextFromUtf8(text);
    if (!utf8)
        return false;
    round.utf8 = BaseForms::Shared().TextOf(*utf8);
    if (round.utf8 == *utf8)
        return false;
    if (!terminal) {
        // --raw: bytes of the file's encoding, so the base form as it came.
        round.text.text = round.utf8;
        return true;
    }
    // A base form that cannot be converted leaves an empty text here instead of ending the round,
    // since the hook below can still serve UTF-8 glossaries.
    round.text.text = encoding::SearchTextFromUtf8(round.utf8).value_or(std::string());
    round.text.textFor.context = &round.utf8;
    round.text.textFor.call = [](void* context, TextEncoding encoding, SearchState& s) {
        if (encoding == TextEncoding::Utf8)
            s.SearchText =
                encoding::Utf8SearchTextFromUtf8(*static_cast<const std::string*>(context))
                    .value_or(std::string());
    };
    return true;
}

} // namespace glossik::cli
