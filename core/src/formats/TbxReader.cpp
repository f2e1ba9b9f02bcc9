// TBX through expat: one concept held at a time, the file fed in small
// pieces, every handler a flat step (no recursion that grows with depth).

#include "formats/TbxReader.h"

#include "platform/Files.h"
#include "source/TermFile.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

namespace glossik {
namespace detail {
namespace {

// Names come as "namespace local" with namespaces on; only the local part
// matters, as in TBX 2 (no namespace) and 3 (one).
constexpr char kNameSeparator = ' ';
constexpr std::string_view kXmlLang = "http://www.w3.org/XML/1998/namespace lang";

std::string_view LocalName(const XML_Char* name)
{
    const std::string_view full(name);
    const std::size_t cut = full.rfind(kNameSeparator);
    return cut == std::string_view::npos ? full : full.substr(cut + 1);
}

bool AsciiSameCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// "en" is "en", "EN" and "en-US".
bool SameLanguage(std::string_view wanted, std::string_view found)
{
    if (wanted.empty())
        return false;
    return AsciiSameCase(found, wanted) ||
           (found.size() > wanted.size() && found[wanted.size()] == '-' &&
            AsciiSameCase(found.substr(0, wanted.size()), wanted));
}

// The length of the white space (Unicode's separators and the ASCII
// controls \t to \r, U+0085) that starts at text[i], or 0.
std::size_t SpaceAt(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    const unsigned b0 = byte(0);
    if (b0 == 0x20 || (b0 >= 0x09 && b0 <= 0x0d))
        return 1;
    if (b0 == 0xc2 && (byte(1) == 0x85 || byte(1) == 0xa0))
        return 2;
    if (b0 == 0xe1 && byte(1) == 0x9a && byte(2) == 0x80) // U+1680
        return 3;
    if (b0 == 0xe2 && byte(1) == 0x80 && // U+2000..200A, 2028, 2029, 202F
        ((byte(2) >= 0x80 && byte(2) <= 0x8a) || byte(2) == 0xa8 || byte(2) == 0xa9 ||
         byte(2) == 0xaf))
        return 3;
    if (b0 == 0xe2 && byte(1) == 0x81 && byte(2) == 0x9f) // U+205F
        return 3;
    if (b0 == 0xe3 && byte(1) == 0x80 && byte(2) == 0x80) // U+3000
        return 3;
    return 0;
}

// White space trimmed at both ends and each run inside made one blank.
std::string Simplified(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t space = SpaceAt(text, i)) {
            blank = !out.empty();
            i += space;
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += text[i++];
    }
    return out;
}

const XML_Char* Attribute(const XML_Char** attributes, std::string_view name)
{
    for (const XML_Char** a = attributes; *a; a += 2)
        if (name == a[0])
            return a[1];
    return nullptr;
}

std::string LanguageOf(const XML_Char** attributes)
{
    const XML_Char* language = Attribute(attributes, kXmlLang);
    if (!language)
        language = Attribute(attributes, "lang");
    return language ? language : "";
}

// The names a code page 932 file goes by in its XML declaration.
bool IsCp932Name(std::string_view name)
{
    for (const std::string_view known :
         {"shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "csshiftjis", "windows-31j",
          "cswindows31j", "cp932", "ms932"})
        if (AsciiSameCase(name, known))
            return true;
    return false;
}

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

class Reader {
public:
    Reader(const TbxOptions& options, EntrySink& sink)
        : first_(options.first), second_(options.second), cp932_(options.cp932), sink_(sink),
          parser_(XML_ParserCreateNS(nullptr, kNameSeparator))
    {
        if (!parser_)
            throw std::bad_alloc();
        XML_Parser p = parser_.get();
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &Reader::OnStart, &Reader::OnEnd);
        XML_SetCharacterDataHandler(p, &Reader::OnText);
        // Every other piece of markup (comments, instructions, the DTD's
        // parts) is seen here too, so that a token's end is always known.
        XML_SetDefaultHandlerExpand(p, &Reader::OnOther);
        // TBX has no use for entities of its own: a declared one is
        // refused before it can be referred to, let alone expanded.
        XML_SetEntityDeclHandler(p, &Reader::OnEntity);
        if (cp932_)
            XML_SetUnknownEncodingHandler(p, &Reader::OnEncoding, this);
        XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, 4.0f);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(p, TbxLimits::kText);
    }

    LoadStatus Read(const TbxPieces& pieces, std::string& error)
    {
        XML_Parser p = parser_.get();
        std::uint64_t fed = 0;
        for (;;) {
            // A search given up wants no more, even inside a long token.
            if (sink_.Stopped()) {
                errno = ECANCELED;
                return LoadStatus::ReadError;
            }
            void* buffer = XML_GetBuffer(p, static_cast<int>(TbxLimits::kPiece));
            if (!buffer)
                throw std::bad_alloc();
            const std::int64_t got = pieces(static_cast<char*>(buffer), TbxLimits::kPiece);
            if (got < 0) {
                error = std::strerror(errno);
                return LoadStatus::ReadError;
            }
            const bool last = got == 0;
            const XML_Status status = XML_ParseBuffer(p, static_cast<int>(got), last);
            if (failure_)
                std::rethrow_exception(failure_);
            if (!refusal_.empty()) {
                error = refusal_ + Line();
                return LoadStatus::ReadError;
            }
            if (status != XML_STATUS_OK) {
                error = std::string(XML_ErrorString(XML_GetErrorCode(p))) + Line();
                return LoadStatus::ReadError;
            }
            fed += static_cast<std::uint64_t>(got);
            // expat keeps a token it has not seen the end of; one that runs
            // on unseen would be kept, and scanned again, without bound.
            if (fed - seen_ > TbxLimits::kText) {
                error = "a piece of markup longer than 1 MiB" + Line();
                return LoadStatus::ReadError;
            }
            if (last)
                return LoadStatus::Loaded;
        }
    }

private:
    struct Term {
        std::string language;
        std::string text;
    };
    enum class Collecting { None, Term, Comment };

    std::string Line() const
    {
        return " (line " + std::to_string(XML_GetCurrentLineNumber(parser_.get())) + ")";
    }

    void Seen()
    {
        const XML_Index at = XML_GetCurrentByteIndex(parser_.get());
        if (at >= 0)
            seen_ = static_cast<std::uint64_t>(at) +
                    static_cast<std::uint64_t>(XML_GetCurrentByteCount(parser_.get()));
    }

    void Refuse(std::string reason)
    {
        if (refusal_.empty())
            refusal_ = std::move(reason);
        XML_StopParser(parser_.get(), XML_FALSE);
    }

    // What the sink throws (no memory, output lost) must not unwind through
    // expat's C frames: it is kept and thrown again once expat has returned.
    template <class Step> static void Guarded(void* self, Step&& step)
    {
        auto* reader = static_cast<Reader*>(self);
        if (reader->failure_ || !reader->refusal_.empty())
            return;
        try {
            reader->Seen();
            step(*reader);
        } catch (...) {
            reader->failure_ = std::current_exception();
            XML_StopParser(reader->parser_.get(), XML_FALSE);
        }
    }

    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        Guarded(self, [&](Reader& r) { r.Start(LocalName(name), attributes); });
    }
    static void XMLCALL OnEnd(void* self, const XML_Char* name)
    {
        Guarded(self, [&](Reader& r) { r.End(LocalName(name)); });
    }
    static void XMLCALL OnText(void* self, const XML_Char* text, int length)
    {
        Guarded(self, [&](Reader& r) { r.Text(std::string_view(text, std::size_t(length))); });
    }
    static void XMLCALL OnOther(void* self, const XML_Char*, int)
    {
        Guarded(self, [](Reader&) {});
    }
    static void XMLCALL OnEntity(void* self, const XML_Char* name, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        Guarded(self, [&](Reader& r) {
            r.Refuse("the file declares the entity '" + std::string(name) + "'; TBX uses none");
        });
    }

    // Code page 932 through the caller's table: each byte stands for
    // itself, starts a character of two (then Cp932Pair decodes them) or
    // is none.
    static int XMLCALL OnEncoding(void* self, const XML_Char* name, XML_Encoding* info)
    {
        auto* reader = static_cast<Reader*>(self);
        if (!IsCp932Name(name))
            return XML_STATUS_ERROR;
        for (int b = 0; b < 256; ++b) {
            const char pair[2] = {static_cast<char>(b), '\x40'};
            std::size_t width = 0;
            const char32_t c = reader->cp932_(std::string_view(pair, 2), 0, width);
            if (b < 0x80)
                info->map[b] = b;
            else if (width == 2)
                info->map[b] = -2;
            else
                info->map[b] = c == 0xfffd ? -1 : static_cast<int>(c);
        }
        info->data = reader;
        info->convert = &Reader::Cp932Pair;
        info->release = nullptr;
        return XML_STATUS_OK;
    }
    static int XMLCALL Cp932Pair(void* self, const char* bytes)
    {
        std::size_t width = 0;
        const char32_t c = static_cast<Reader*>(self)->cp932_(std::string_view(bytes, 2), 0, width);
        return width == 2 && c != 0xfffd ? static_cast<int>(c) : -1;
    }

    void Start(std::string_view name, const XML_Char** attributes)
    {
        if (++depth_ > TbxLimits::kDepth)
            return Refuse("elements nested more than 256 deep");
        if (collecting_ != Collecting::None)
            return; // the text of what a term or note holds is its own
        if (name == "martif" || name == "tbx") {
            if (first_.empty())
                first_ = LanguageOf(attributes);
        } else if (name == "termEntry" || name == "conceptEntry") {
            inConcept_ = true;
            terms_.clear();
            comment_.clear();
            held_ = 0;
        } else if (!inConcept_) {
            return;
        } else if (name == "langSet" || name == "langSec") {
            language_ = LanguageOf(attributes);
        } else if (name == "term") {
            Collect(Collecting::Term);
        } else if (name == "note" ||
                   (name == "descrip" && Attribute(attributes, "type") &&
                    std::string_view(Attribute(attributes, "type")) == "definition")) {
            Collect(Collecting::Comment);
        }
    }

    void Collect(Collecting what)
    {
        collecting_ = what;
        collectDepth_ = depth_;
        text_.clear();
    }

    void Text(std::string_view text)
    {
        if (collecting_ == Collecting::None)
            return;
        if (text_.size() + text.size() > TbxLimits::kText)
            return Refuse(collecting_ == Collecting::Term
                              ? "a term longer than 1 MiB"
                              : "a note or definition longer than 1 MiB");
        text_ += text;
    }

    void End(std::string_view name)
    {
        const int depth = depth_--;
        if (collecting_ != Collecting::None) {
            if (depth == collectDepth_)
                Collected();
            return;
        }
        if (name == "langSet" || name == "langSec") {
            language_.clear();
        } else if (name == "termEntry" || name == "conceptEntry") {
            inConcept_ = false;
            Emit();
        }
    }

    void Collected()
    {
        std::string text = Simplified(text_);
        const Collecting what = collecting_;
        collecting_ = Collecting::None;
        text_.clear();
        if (text.empty())
            return;
        held_ += text.size() + language_.size();
        if (held_ > TbxLimits::kConceptText)
            return Refuse("a concept holding more than 16 MiB of text");
        if (what == Collecting::Term) {
            // A few are named; a file of thousands would cost a look each.
            constexpr std::size_t kNamed = 64;
            if (languages_.size() < kNamed &&
                std::find(languages_.begin(), languages_.end(), language_) == languages_.end()) {
                languages_.push_back(language_);
                if (!language_.empty())
                    sink_.Language(language_);
            }
            terms_.push_back({language_, std::move(text)});
        } else {
            if (!comment_.empty())
                comment_ += " / ";
            comment_ += text;
        }
    }

    void Emit()
    {
        // Languages not named are taken as the file shows them.
        for (const Term& term : terms_) {
            if (term.language.empty())
                continue;
            if (first_.empty())
                first_ = term.language;
            else if (second_.empty() && !SameLanguage(first_, term.language))
                second_ = term.language;
        }
        // Every term of one language with every term of the other: a
        // concept of thousands of each would give millions of entries.
        std::uint64_t firsts = 0, seconds = 0, firstBytes = 0, secondBytes = 0;
        for (const Term& term : terms_) {
            if (SameLanguage(first_, term.language)) {
                ++firsts;
                firstBytes += term.text.size();
            }
            if (SameLanguage(second_, term.language)) {
                ++seconds;
                secondBytes += term.text.size();
            }
        }
        if (firsts * seconds > TbxLimits::kConceptEntries)
            return Refuse("a concept pairing " + std::to_string(firsts) + " terms with " +
                          std::to_string(seconds) + ", more than 10,000 entries");
        if (firstBytes * seconds + secondBytes * firsts + firsts * seconds * comment_.size() >
            TbxLimits::kConceptOutput)
            return Refuse("a concept giving more than 64 MiB of entries");
        for (const Term& a : terms_) {
            if (!SameLanguage(first_, a.language))
                continue;
            for (const Term& b : terms_)
                if (SameLanguage(second_, b.language))
                    sink_.Add(a.text, b.text, comment_);
        }
    }

    std::string first_, second_;
    char32_t (*cp932_)(std::string_view, std::size_t, std::size_t&);
    EntrySink& sink_;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
    std::string refusal_;
    std::exception_ptr failure_;
    std::uint64_t seen_ = 0; // where the last piece of markup seen ends
    int depth_ = 0;
    bool inConcept_ = false;
    std::string language_;
    std::vector<std::string> languages_; // those named to the sink so far
    Collecting collecting_ = Collecting::None;
    int collectDepth_ = 0;
    std::string text_;
    std::vector<Term> terms_;
    std::string comment_;
    std::size_t held_ = 0;
};

} // namespace

LoadStatus ReadTbx(const TbxPieces& pieces, const TbxOptions& options, EntrySink& sink,
                   std::string& error)
{
    return Reader(options, sink).Read(pieces, error);
}

} // namespace detail

bool ParseTbxLanguages(const std::string& text, TbxOptions& options)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == text.size() ||
        text.find(',', comma + 1) != std::string::npos)
        return false;
    options.first = text.substr(0, comma);
    options.second = text.substr(comma + 1);
    return true;
}

LoadStatus ReadTbxFile(const std::string& name, const TbxOptions& options, EntrySink& sink,
                       std::string& error)
{
    // Only a regular file, opened without waiting: a FIFO or device put in
    // its place could hold the search forever, and each pass reads it again.
    errno = 0;
    const detail::FileHandle file = detail::OpenTermFile(name, detail::FileKind::RegularOnly);
    if (!file)
        return LoadStatus::CannotOpen;
    const int fd = file.get();
    return detail::ReadTbx(
        [fd](char* dst, std::size_t max) { return platform::ReadSome(fd, dst, max); }, options,
        sink, error);
}

LoadStatus ReadTbxBytes(std::string_view bytes, const TbxOptions& options, EntrySink& sink,
                        std::string& error)
{
    std::size_t done = 0;
    return detail::ReadTbx(
        [&](char* dst, std::size_t max) {
            const std::size_t n = std::min(max, bytes.size() - done);
            std::memcpy(dst, bytes.data() + done, n);
            done += n;
            return static_cast<std::int64_t>(n);
        },
        options, sink, error);
}

} // namespace glossik
