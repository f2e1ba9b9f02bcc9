#pragma once
// What the window's parts share of its look: the form's face, its pictures,
// and the status line's texts.

#include <QFont>
#include <QPixmap>
#include <QString>

namespace glossik::ui {

inline const QString kPrompt = QStringLiteral("検索文字列を入力して下さい。");
inline const QString kFound = QStringLiteral("件検索されました。");
// While a search runs, with the hits so far: 検索中… 1234件
inline const QString kSearching = QStringLiteral("検索中… %1件");
// A search has started and nothing of it has been counted yet.
inline const QString kSearchStarted = QStringLiteral("検索中…");
// The status line's tooltip when a shorter text of the fallback found the hits.
inline const QString kFoundByShorter = QStringLiteral("「%1」で検索しました。");
// No glossary given yet, and word.txt not at hand.
inline const QString kNoGlossary =
    QStringLiteral("用語ファイルがありません。フォルダのボタンで選んで下さい。");
inline const QString kNotFound = QStringLiteral("見つかりませんでした。　別条件で検索して下さい。");

// The form's face at a size in pixels.
QFont FormFont(int pixels);

// A picture from the resources; a grey stand-in of `size` when it is missing.
QPixmap Picture(const char* name, QSize size);

// The same picture drawn at twice the size, for screens of more than 96 dpi;
// a null pixmap when there is none.
QPixmap LargePicture(const QString& name);

// The left, normal half of the open-file glyph strip, its olive background
// (the colour of the bottom-left pixel) made transparent. `scale` 2 gives the
// glyph drawn at twice the size.
QPixmap OpenGlyph(int scale = 1);

} // namespace glossik::ui
