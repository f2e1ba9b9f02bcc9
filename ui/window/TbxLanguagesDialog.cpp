/*
 * Asks which two languages a TBX glossary is to be read in and returns the glossary's key with the
 * chosen pair. Picking a glossary starts a read of its languages on a worker thread; when that
 * ends, the two language boxes are filled and the OK button is judged again. A counter shared by
 * the handlers drops answers for a glossary no longer picked. A test answer, once set, takes the
 * place of the whole dialog.
 */
#include "window/TbxLanguagesDialog.h"

#include "GlossaryPlace.h"
#include "TbxPair.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <memory>

namespace glossik::ui {
namespace {

TbxLanguageTestAnswer& TestAnswer()
{
    static TbxLanguageTestAnswer answer;
    return answer;
}

} // namespace

void SetTbxLanguageTestAnswer(TbxLanguageTestAnswer answer)
{
    TestAnswer() = std::move(answer);
}

// Falls back to the bare name when the place has nothing to show. A relative name is completed
// from the current directory, so the key depends on that directory.
QString TbxGlossaryKey(const formats::GlossaryRef& glossary)
{
    const formats::GlossaryPlace place = formats::PlaceOf(glossary.name, glossary.folder);
    return QFileInfo(place.shown.isEmpty() ? glossary.name : place.shown).absoluteFilePath();
}

std::optional<TbxLanguageAnswer> AskForTbxLanguages(QWidget* parent,
                                                    const std::vector<TbxGlossary>& glossaries)
{
    // Asked before the empty check, so a test's function is called for an empty list too. An empty
    // function brings the dialog back.
    if (TestAnswer())
        return TestAnswer()(glossaries);
    if (glossaries.empty())
        return std::nullopt;
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("TbxLanguagesDialog", "TBXの言語"));
    auto* form = new QFormLayout(&dialog);
    auto* glossary = new QComboBox(&dialog);
    glossary->setAccessibleName(QCoreApplication::translate("TbxLanguagesDialog", "用語集"));
    // Items keep the order of the list, so the box's index is also the index into glossaries.
    for (const TbxGlossary& g : glossaries)
        glossary->addItem(QFileInfo(g.key).fileName());
    form->addRow(QCoreApplication::translate("TbxLanguagesDialog", "用語集(&G)"), glossary);
    auto* first = new QComboBox(&dialog);
    auto* second = new QComboBox(&dialog);
    first->setAccessibleName(QCoreApplication::translate("TbxLanguagesDialog", "原語の言語"));
    second->setAccessibleName(QCoreApplication::translate("TbxLanguagesDialog", "訳語の言語"));
    form->addRow(QCoreApplication::translate("TbxLanguagesDialog", "原語(&S)"), first);
    form->addRow(QCoreApplication::translate("TbxLanguagesDialog", "訳語(&T)"), second);
    auto* note = new QLabel(&dialog);
    note->setWordWrap(true);
    form->addRow(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const QString automatic = QCoreApplication::translate("TbxLanguagesDialog", "自動");

    // A pair of one language twice reads nothing: only the rule or two.
    const auto judge = [=] {
        // Index 0 is the automatic entry, and a cleared box gives -1. Indexes 0 and 0 allow OK, 0
        // and 2 do not, and 1 and 2 do if their texts differ.
        const bool either = first->currentIndex() > 0 || second->currentIndex() > 0;
        const bool both = first->currentIndex() > 0 && second->currentIndex() > 0;
        buttons->button(QDialogButtonBox::Ok)
            ->setEnabled(first->isEnabled() &&
                         (!either || (both && first->currentText() != second->currentText())));
    };
    QObject::connect(first, &QComboBox::currentIndexChanged, &dialog, judge);
    QObject::connect(second, &QComboBox::currentIndexChanged, &dialog, judge);

    // The file is read on a thread of its own: a large one never holds the
    // window. A later pick of another glossary makes an earlier answer moot.
    auto asked = std::make_shared<int>(0);
    // glossaries and dialog are held by reference: exec() below keeps this function running while
    // the handlers can be called.
    const auto load = [=, &dialog, &glossaries](int index) {
        if (index < 0)
            return;
        const int ask = ++*asked;
        for (QComboBox* box : {first, second}) {
            box->clear();
            box->addItem(QCoreApplication::translate("TbxLanguagesDialog", "読み込み中…"));
            box->setEnabled(false);
        }
        note->setText(QCoreApplication::translate(
            "TbxLanguagesDialog",
            "自動：日本語と英語があればその組、なければ文書の言語と次の言語。"));
        judge();
        const TbxGlossary chosen = glossaries[static_cast<std::size_t>(index)];
        struct Found {
            QStringList languages;
            QString error;
        };
        // Shared by the thread and the handler, so it outlives whichever ends first. The thread
        // writes it before finished is emitted and the handler reads it after, so no lock is
        // needed.
        auto found = std::make_shared<Found>();
        QThread* reader = QThread::create([found, open = chosen.open] {
            found->languages = formats::LanguagesOf(formats::CoreName(open), &found->error);
        });
        // Delivered on the dialog's thread, and never once it is gone.
        QObject::connect(reader, &QThread::finished, &dialog, [=] {
            // Picking A, then B makes the counter 2; A's answer still carries 1 and is dropped.
            if (ask != *asked)
                return;
            // An empty pair splits into one empty part, not two, so both boxes stay on automatic.
            const QStringList pair = chosen.pair.split(QLatin1Char(','));
            for (QComboBox* box : {first, second}) {
                box->clear();
                box->addItem(automatic);
                box->addItems(found->languages);
                box->setEnabled(true);
            }
            if (pair.size() == 2) {
                // A chosen language the file no longer holds stays on show.
                for (int i = 0; i < 2; ++i) {
                    QComboBox* box = i == 0 ? first : second;
                    if (box->findText(pair[i]) < 0)
                        box->addItem(pair[i]);
                    box->setCurrentIndex(box->findText(pair[i]));
                }
            }
            if (!found->error.isEmpty())
                note->setText(found->error);
            // Enabling a box sends no index change, so OK is judged here once more.
            judge();
        });
        // The thread has no parent and deletes itself after its run, even if the dialog has closed
        // by then.
        QObject::connect(reader, &QThread::finished, reader, &QObject::deleteLater);
        reader->start();
    };
    QObject::connect(glossary, &QComboBox::currentIndexChanged, &dialog, load);
    // The glossary box was filled before its signal was connected, so the first entry is loaded by
    // hand.
    load(0);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    TbxLanguageAnswer answer;
    answer.key = glossaries[static_cast<std::size_t>(glossary->currentIndex())].key;
    // With both boxes on automatic the pair stays empty, which means the window's rule.
    if (first->currentIndex() > 0 && second->currentIndex() > 0)
        answer.pair = first->currentText() + QLatin1Char(',') + second->currentText();
    return answer;
}

} // namespace glossik::ui
