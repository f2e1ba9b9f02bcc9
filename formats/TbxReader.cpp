// TBX through Qt's XML stream reader: one concept held at a time.

#include "TbxReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cerrno>
#include <string>
#include <vector>

namespace glossik::formats {
namespace {

// Internal entities are expanded up to this many characters in all; a
// document that nests them deeper (a "billion laughs") stops with an error.
constexpr int kEntityExpansionLimit = 4096;

// An empty wanted matches nothing, so no pairs are made until both languages are known. "en" takes
// "EN" and "en-US" but not "eng", because the character after the match must be a hyphen. It does
// not work the other way round: "en-US" does not take "en".
bool SameLanguage(const QString& wanted, const QString& found)
{
    if (wanted.isEmpty())
        return false;
    return found.compare(wanted, Qt::CaseInsensitive) == 0 ||
           (found.size() > wanted.size() && found.at(wanted.size()) == u'-' &&
            found.startsWith(wanted, Qt::CaseInsensitive));
}

// Trims the ends and turns each run of white space into one blank, so line breaks and indentation
// inside an element do not reach an entry. Text of blanks alone becomes empty, which Start drops.
QString Simplified(const QString& text)
{
    return text.simplified();
}

// Holds the state of one pass over one document. Start collects a concept, End closes it and Emit
// hands it on. Languages found on the way stay in first_ and second_ for all later concepts, so
// each read needs a new Reader.
class Reader {
public:
    Reader(const TbxLanguages& languages, EntrySink& sink)
        : first_(QString::fromStdString(languages.first)),
          second_(QString::fromStdString(languages.second)), sink_(sink)
    {
    }

    LoadStatus Read(QIODevice& device, std::string& error)
    {
        QXmlStreamReader xml(&device);
        xml.setNamespaceProcessing(true);
        xml.setEntityExpansionLimit(kEntityExpansionLimit);
        while (!xml.atEnd()) {
            // A search given up wants no more: the sink says so.
            if (sink_.Stopped()) {
                // The sink's stop comes back as ReadError too; errno is what tells it from bad
                // XML, and error is left as it was.
                errno = ECANCELED;
                return LoadStatus::ReadError;
            }
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                Start(xml);
            else if (token == QXmlStreamReader::EndElement)
                End(xml);
            // A DTD, and references to entities it could only load from
            // elsewhere, are passed over unread.
        }
        // atEnd() is also true after an error, so leaving the loop does not yet mean that the
        // document was read to its end.
        if (xml.hasError()) {
            error = QStringLiteral("%1 (line %2)")
                        .arg(xml.errorString())
                        .arg(xml.lineNumber())
                        .toStdString();
            return LoadStatus::ReadError;
        }
        return LoadStatus::Loaded;
    }

private:
    struct Term {
        QString language;
        QString text;
    };

    // With namespace processing on, xml:lang is found under the namespace of the xml prefix; a
    // plain lang attribute is only the fallback.
    static QString LanguageOf(const QXmlStreamReader& xml)
    {
        const QXmlStreamAttributes attributes = xml.attributes();
        QString language = attributes
                               .value(QStringLiteral("http://www.w3.org/XML/1998/namespace"),
                                      QStringLiteral("lang"))
                               .toString();
        if (language.isEmpty())
            language = attributes.value(QStringLiteral("lang")).toString();
        return language;
    }

    void Start(QXmlStreamReader& xml)
    {
        const QStringView name = xml.name();
        if (name == u"martif" || name == u"tbx") {
            // A language named by the caller wins over the root element's. If neither names one,
            // first_ stays empty until Emit takes it from a term.
            if (first_.isEmpty())
                first_ = LanguageOf(xml);
        } else if (name == u"termEntry" || name == u"conceptEntry") {
            inConcept_ = true;
            terms_.clear();
            comment_.clear();
        } else if (!inConcept_) {
            // Below this point only elements inside a concept count, so a note in the document's
            // header never becomes part of a comment.
            return;
        } else if (name == u"langSet" || name == u"langSec") {
            language_ = LanguageOf(xml);
        } else if (name == u"term") {
            // Takes the text of nested markup as well and leaves the reader on the closing tag, so
            // End never sees that of a term. An error in here ends the loop in Read before the
            // concept is emitted.
            const QString text =
                Simplified(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            if (!text.isEmpty())
                terms_.push_back({language_, text});
        } else if ((name == u"descrip" &&
                    xml.attributes().value(QStringLiteral("type")) == u"definition") ||
                   name == u"note") {
            const QString text =
                Simplified(xml.readElementText(QXmlStreamReader::IncludeChildElements));
            // Definitions and notes of the whole concept share one comment, whatever language
            // section they stand in: "a" and "b" give "a / b".
            if (!text.isEmpty())
                comment_ += (comment_.isEmpty() ? QString() : QStringLiteral(" / ")) + text;
        }
    }

    void End(QXmlStreamReader& xml)
    {
        const QStringView name = xml.name();
        if (name == u"langSet" || name == u"langSec") {
            language_.clear();
        } else if (name == u"termEntry" || name == u"conceptEntry") {
            inConcept_ = false;
            // Emitted only at the closing tag, as notes and further languages may follow the first
            // terms.
            Emit();
        }
    }

    void Emit()
    {
        // Languages not named are taken as the file shows them.
        for (const Term& term : terms_) {
            if (term.language.isEmpty())
                continue;
            // Terms in the order ja, ja, en make first_ "ja" and second_ "en". A concept in one
            // language leaves second_ empty and gives no entry.
            if (first_.isEmpty())
                first_ = term.language;
            else if (second_.isEmpty() && !SameLanguage(first_, term.language))
                second_ = term.language;
        }
        const std::string comment = comment_.toStdString();
        for (const Term& a : terms_) {
            if (!SameLanguage(first_, a.language))
                continue;
            // Two terms in the first language and three in the second make six entries, all with
            // the same comment.
            const std::string first = a.text.toStdString();
            for (const Term& b : terms_)
                if (SameLanguage(second_, b.language))
                    sink_.Add(first, b.text.toStdString(), comment);
        }
    }

    QString first_, second_;
    EntrySink& sink_;
    bool inConcept_ = false;
    QString language_;
    std::vector<Term> terms_;
    QString comment_;
};

} // namespace

bool ParseTbxLanguages(const std::string& text, TbxLanguages& languages)
{
    // Just one comma with text on both sides passes: ",en", "ja," and "ja,en,de" are refused and
    // leave languages untouched. Blanks are not trimmed.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == text.size() ||
        text.find(',', comma + 1) != std::string::npos)
        return false;
    languages.first = text.substr(0, comma);
    languages.second = text.substr(comma + 1);
    return true;
}

LoadStatus ReadTbxFile(const std::string& name, const TbxLanguages& languages, EntrySink& sink,
                       std::string& error)
{
    QFile file(QFile::decodeName(name.c_str()));
    const QFileInfo info(file);
    // Only a regular file: a FIFO or device could hold the reader forever,
    // and each pass of a search reads the file again.
    if (name.empty() || !info.isFile()) {
        // No system call has failed here, so errno is set by hand: a folder, something else that
        // is not a regular file, or nothing at all.
        errno = info.isDir() ? EISDIR : info.exists() ? EINVAL : ENOENT;
        return LoadStatus::CannotOpen;
    }
    // Cleared so that a value left by an earlier call is not taken for the reason this open
    // failed.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return LoadStatus::CannotOpen; // errno as open left it

    // QXmlStreamReader pulls the file through in small reads as it parses.
    return Reader(languages, sink).Read(file, error);
}

LoadStatus ReadTbxBytes(std::string_view bytes, const TbxLanguages& languages, EntrySink& sink,
                        std::string& error)
{
    // Read where they lie, not copied.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // The buffer refers to data, which refers to the caller's bytes, so both must last until Read
    // returns.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return Reader(languages, sink).Read(buffer, error);
}

} // namespace glossik::formats
