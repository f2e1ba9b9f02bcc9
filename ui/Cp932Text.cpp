#include "Cp932Text.h"

#include "glossik/TermSearch.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace glossik::ui {
namespace {

constexpr const char* kCodec = "windows-31j";

} // namespace

std::string SearchBytes(const QString& text)
{
    QStringEncoder encoder(kCodec);
    QStringDecoder decoder(kCodec);
    std::string out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, width);
        i += width;
        const QByteArray bytes = encoder.encode(character);
        // The converter may put a substitute in silently; only a round trip
        // tells that the character really exists in the code page.
        const QString back = decoder.decode(bytes);
        if (encoder.hasError() || decoder.hasError() || back != character) {
            out += '\n';
            encoder.resetState();
            decoder.resetState();
        } else {
            out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
    }
    return out;
}

QString FromCp932(std::string_view bytes)
{
    QStringDecoder decoder(kCodec);
    QString text =
        decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The converter marks what it cannot read with U+001A, which no field
    // holds (Ctrl-Z ends the file), and drops a lead byte left without its
    // trail byte.
    text.replace(QChar(0x1A), QChar::ReplacementCharacter);
    if (!cp932::IsCharBoundary(bytes, bytes.size()))
        text += QChar::ReplacementCharacter;
    return text;
}

} // namespace glossik::ui
