#pragma once
// What the window's parts share of its look: the form's face, its pictures,
// and the status line's texts.

#include <QCoreApplication>
#include <QFont>
#include <QPixmap>
#include <QString>

#include <utility>

namespace glossik::ui {

// A status text: its Japanese source, given in the window's language each
// time it is shown, so a text fixed at start-up still follows the translator.
class StatusText {
public:
    constexpr explicit StatusText(const char* source) : source_(source) {}
    operator QString() const { return QCoreApplication::translate("FormLook", source_); }
    template <typename... Args> QString arg(Args&&... args) const
    {
        return QString(*this).arg(std::forward<Args>(args)...);
    }

private:
    const char* source_;
};

inline constexpr StatusText kPrompt{QT_TRANSLATE_NOOP("FormLook", "検索文字列を入力して下さい。")};
inline constexpr StatusText kFound{QT_TRANSLATE_NOOP("FormLook", "件検索されました。")};
// While a search runs, with the hits so far: 検索中… 1234件
inline constexpr StatusText kSearching{QT_TRANSLATE_NOOP("FormLook", "検索中… %1件")};
// A search has started and nothing of it has been counted yet.
inline constexpr StatusText kSearchStarted{QT_TRANSLATE_NOOP("FormLook", "検索中…")};
// The status line's tooltip when a shorter text of the fallback found the hits.
inline constexpr StatusText kFoundByShorter{
    QT_TRANSLATE_NOOP("FormLook", "「%1」で検索しました。")};
// After the status text, when the typed text's base form found the hits.
inline constexpr StatusText kFoundByBaseForm{
    QT_TRANSLATE_NOOP("FormLook", "（活用形「%1」で検索）")};
// After the status text, when base forms are on and cannot run.
inline constexpr StatusText kBaseFormsOff{
    QT_TRANSLATE_NOOP("FormLook", "（活用形は使えません: %1）")};
// No glossary given yet, and word.txt not at hand.
inline constexpr StatusText kNoGlossary{
    QT_TRANSLATE_NOOP("FormLook", "用語ファイルがありません。フォルダのボタンで選んで下さい。")};
// Every glossary is turned off in the list of those in use.
inline constexpr StatusText kNoGlossaryOn{QT_TRANSLATE_NOOP(
    "FormLook", "使用する用語ファイルがありません。用語ファイルの一覧（Ctrl+L）で選んで下さい。")};
inline constexpr StatusText kNotFound{
    QT_TRANSLATE_NOOP("FormLook", "見つかりませんでした。　別条件で検索して下さい。")};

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
