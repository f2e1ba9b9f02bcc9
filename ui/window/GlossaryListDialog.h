#pragma once
// The glossaries in use: a modal list in search order, each with its form,
// encoding, entries, languages (TBX) and a box that turns it on or off.
// Rows move up and down (buttons, Alt+Up and Alt+Down), go (Delete) and
// come through the open dialog (Insert). The facts are read on a thread of
// their own, so the list is there at once and stays usable while they come;
// the selected glossary's full name, and what is wrong with it, stand whole
// in the box below the list.

#include "GlossaryFacts.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace glossik::ui {

class GlossaryFactsWorker;
class OpenDialog;

struct GlossaryRow {
    QString name;   // as the window holds it: FILE's name, or a full one
    QString folder; // where FILE's name is looked for after the working folder
    QString shown;  // the full name, as far as it is known
    bool on = true;
    bool mine = false; // the person's own glossary, searched unless off
};

class GlossaryListDialog : public QDialog {
    Q_OBJECT
public:
    GlossaryListDialog(const QList<GlossaryRow>& rows, OpenDialog* open, QWidget* parent);
    ~GlossaryListDialog() override;

    // The rows as they stand, in order.
    QList<GlossaryRow> Rows() const;

    enum Column { kName, kForm, kEncoding, kEntries, kLanguages, kColumns };
    QTableWidget* Table() const { return table_; }
    // The selected glossary's full name and state, read whole.
    QPlainTextEdit* Details() const { return details_; }
    QPushButton* UpButton() const { return up_; }
    QPushButton* DownButton() const { return down_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* RemoveButton() const { return remove_; }
    // Facts read so far.
    int FactsRead() const { return factsRead_; }

    void MoveCurrent(int step);
    void RemoveCurrent();
    void AddFromOpenDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddRow(const GlossaryRow& row);
    void ShowFacts(int key, const formats::PlacedFacts& facts);
    void FillDetails();
    void JudgeButtons();
    int RowOfKey(int key) const;

    QTableWidget* table_;
    QPlainTextEdit* details_;
    QPushButton* up_;
    QPushButton* down_;
    QPushButton* add_;
    QPushButton* remove_;
    OpenDialog* open_;
    GlossaryFactsWorker* worker_;
    int nextKey_ = 0;
    int factsRead_ = 0;
};

// What a glossary's facts say in the list: its form, encoding, entries and
// languages, or why it could not be read.
QString FormText(const glossik::GlossaryFacts& facts);
QString EncodingText(const glossik::GlossaryFacts& facts);
QString TroubleOf(const glossik::GlossaryFacts& facts);

} // namespace glossik::ui
