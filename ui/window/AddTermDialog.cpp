/*
 * Asks for one term in a modal dialog built on the spot, or through the test function if one is
 * set. The fields start with the prefilled texts, and each edit of source or target decides anew
 * whether OK is enabled. Accepting returns the three texts as typed, since TermField serves here
 * just to judge emptiness.
 */
#include "window/AddTermDialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace glossik::ui {

namespace {

TermAnswer& TestAnswer()
{
    static TermAnswer answer;
    return answer;
}

} // namespace

void SetTermTestAnswer(TermAnswer answer)
{
    TestAnswer() = std::move(answer);
}

std::optional<TermLine> AskForTerm(QWidget* parent, const TermLine& prefilled)
{
    // An empty function tests false, so setting one brings the dialog back.
    if (TestAnswer())
        return TestAnswer()(prefilled);
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("AddTermDialog", "用語を追加"));
    auto* form = new QFormLayout(&dialog);
    const auto field = [&](const QString& label, const QString& text, const QString& name) {
        auto* edit = new QLineEdit(text, &dialog);
        // The label's & marks a shortcut key; the accessible name is the word without it.
        edit->setAccessibleName(name);
        // Room for a term and a note as they usually run.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 40);
        form->addRow(label, edit);
        return edit;
    };
    QLineEdit* source =
        field(QCoreApplication::translate("AddTermDialog", "原語(&S)"), prefilled.source,
              QCoreApplication::translate("AddTermDialog", "原語"));
    QLineEdit* target =
        field(QCoreApplication::translate("AddTermDialog", "訳語(&T)"), prefilled.target,
              QCoreApplication::translate("AddTermDialog", "訳語"));
    QLineEdit* comment =
        field(QCoreApplication::translate("AddTermDialog", "コメント(&C)"), prefilled.comment,
              QCoreApplication::translate("AddTermDialog", "コメント"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A term needs both of its sides.
    const auto judge = [=] {
        buttons->button(QDialogButtonBox::Ok)
            ->setEnabled(!TermField(source->text()).isEmpty() &&
                         !TermField(target->text()).isEmpty());
    };
    QObject::connect(source, &QLineEdit::textChanged, &dialog, judge);
    QObject::connect(target, &QLineEdit::textChanged, &dialog, judge);
    // textChanged tells of later edits only, so the prefilled texts are judged once here: with an
    // empty target, OK starts disabled.
    judge();
    (prefilled.target.isEmpty() && !prefilled.source.isEmpty() ? target : source)->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The fields are children of the dialog on the stack and go with it, so their texts are copied
    // out before it ends.
    return TermLine{source->text(), target->text(), comment->text()};
}

} // namespace glossik::ui
