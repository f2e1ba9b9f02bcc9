/*
 * Picks a translated noun for the kind of content and puts it into one shared sentence, so
 * XlsxWorkbook gives "XLSX ブックのようです".
 */
#include "window/ForeignContentText.h"

#include <QCoreApplication>

namespace glossik::ui {

QString ForeignContentText(ForeignContent content)
{
    QString looksLike;
    switch (content) {
    case ForeignContent::None:
        // Leaves before the sentence is built, so None gives no text rather than a sentence
        // without its noun.
        return QString();
    case ForeignContent::XlsxWorkbook:
        looksLike = QCoreApplication::translate("ForeignContentText", "XLSX ブック");
        break;
    case ForeignContent::ZipFile:
        looksLike = QCoreApplication::translate("ForeignContentText", "zip ファイル");
        break;
    case ForeignContent::BinaryData:
        looksLike = QCoreApplication::translate("ForeignContentText", "バイナリデータ");
        break;
    }
    return QCoreApplication::translate("ForeignContentText", "%1のようです").arg(looksLike);
}

} // namespace glossik::ui
