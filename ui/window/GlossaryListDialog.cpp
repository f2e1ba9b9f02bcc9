/*
 * Builds the list and keeps its whole state in the table: a row's name item carries the glossary's
 * name, folder, key and flags, and Rows() reads them back in table order. AddRow shows a row at
 * once and queues it to the worker under a new key; ShowFacts later finds the row by that key and
 * fills in its cells. A change of the current cell refreshes the details box and the buttons.
 * Buttons and keys lead to the same move, remove and add methods. The worker must exist before the
 * first AddRow, which hands it a job.
 */
#include "window/GlossaryListDialog.h"

#include "window/GlossaryFactsWorker.h"
#include "window/OpenDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace glossik::ui {
namespace {

// What each row's name item holds besides its text and box.
enum Role {
    // A number that stays with the glossary while its facts are being read; a row number would not
    // do, since moving and removing rows changes it.
    kKeyRole = Qt::UserRole,
    // The name and folder as they were given. ShowFacts replaces the item's text with the full
    // name found, but leaves these two alone, so Rows() can hand them back unchanged.
    kNameRole,
    kFolderRole,
    kMineRole,
    kTroubleRole, // empty while the facts are read, and when all is well
};

} // namespace

QString FormText(const glossik::GlossaryFacts& facts)
{
    switch (facts.form.format) {
    case GlossaryFormat::Tab:
        return facts.form.utx ? QStringLiteral("UTX") : GlossaryListDialog::tr("タブ区切り");
    case GlossaryFormat::Csv:
        return QStringLiteral("CSV");
    case GlossaryFormat::Tbx:
        return QStringLiteral("TBX");
    // These two have no form name to show, so they share the general word below.
    case GlossaryFormat::Detect:
    case GlossaryFormat::Plain:
        break;
    }
    return GlossaryListDialog::tr("用語ファイル");
}

QString EncodingText(const glossik::GlossaryFacts& facts)
{
    switch (facts.encoding) {
    case FileEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case FileEncoding::Utf16:
        return facts.bigEndian ? QStringLiteral("UTF-16BE") : QStringLiteral("UTF-16LE");
    // Detect is shown as Shift_JIS too, the same as Cp932.
    case FileEncoding::Detect:
    case FileEncoding::Cp932:
        break;
    }
    return QStringLiteral("Shift_JIS");
}

// An empty result means the glossary loaded; ShowFacts relies on that to choose between showing
// the facts and showing the trouble.
QString TroubleOf(const glossik::GlossaryFacts& facts)
{
    if (facts.status == LoadStatus::Loaded)
        return QString();
    if (facts.status == LoadStatus::CannotOpen && facts.error == ENOENT)
        return GlossaryListDialog::tr("見つかりません");
    // A reason given by the loader goes before the system's text for the error number. With no
    // reason and EACCES, an English locale gives "開けません（Permission denied）". The system's text is
    // in the locale's encoding, hence fromLocal8Bit.
    const QString reason = facts.reason.empty() ? QString::fromLocal8Bit(std::strerror(facts.error))
                                                : QString::fromStdString(facts.reason);
    return facts.status == LoadStatus::CannotOpen
               ? GlossaryListDialog::tr("開けません（%1）").arg(reason)
               : GlossaryListDialog::tr("読み込めません（%1）").arg(reason);
}

GlossaryListDialog::GlossaryListDialog(const QList<GlossaryRow>& rows, OpenDialog* open,
                                       QWidget* parent)
    : QDialog(parent), open_(open)
{
    setObjectName(QStringLiteral("GlossaryList"));
    setWindowTitle(tr("使用する用語ファイル"));
    auto* layout = new QVBoxLayout(this);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("GlossaryTable"));
    table_->setAccessibleName(tr("用語ファイルの一覧"));
    table_->setHorizontalHeaderLabels(
        {tr("用語ファイル"), tr("形式"), tr("文字コード"), tr("件数"), tr("言語")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The folder part can be long; the name at the end is what tells them apart.
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Fixed widths: columns fitted to their contents would be measured
    // again, over every row, as each glossary's facts come.
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(kName, QHeaderView::Stretch);
    // Each wide enough for the longest text it shows, in the list's font.
    const QFontMetrics metrics = table_->fontMetrics();
    const int em = metrics.horizontalAdvance(QLatin1Char('M'));
    // The widest text plus one M on either side: with texts of 40 and 60 pixels and an M of 10,
    // the column gets 80.
    const auto widest = [&](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, metrics.horizontalAdvance(text));
        return width + 2 * em;
    };
    // "見つかりません" is measured here because ShowFacts puts trouble into this column. Longer trouble
    // texts are cut in the cell and stand whole in its tooltip and in the details box.
    table_->setColumnWidth(kForm,
                           widest({tr("用語ファイル"), tr("タブ区切り"), tr("見つかりません"),
                                   table_->horizontalHeaderItem(kForm)->text()}));
    table_->setColumnWidth(kEncoding,
                           widest({QStringLiteral("Shift_JIS"), QStringLiteral("UTF-16LE"),
                                   table_->horizontalHeaderItem(kEncoding)->text()}));
    table_->setColumnWidth(kEntries, widest({QStringLiteral("1,000,000"),
                                             table_->horizontalHeaderItem(kEntries)->text()}));
    table_->setColumnWidth(kLanguages, widest({QStringLiteral("en, ja, de"),
                                               table_->horizontalHeaderItem(kLanguages)->text()}));
    table_->setMinimumWidth(em * 52);
    // The table has the focus and acts on arrows and Space itself, so its keys have to be caught
    // before it sees them.
    table_->installEventFilter(this);
    layout->addWidget(table_);

    details_ = new QPlainTextEdit(this);
    details_->setObjectName(QStringLiteral("GlossaryDetails"));
    details_->setAccessibleName(tr("選んだ用語ファイル"));
    details_->setReadOnly(true);
    // A path has no blanks to break at: any character may end a line.
    details_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    details_->setWordWrapMode(QTextOption::WrapAnywhere);
    // Three lines, as many as FillDetails writes when no line wraps: the name, the trouble and the
    // note on one's own glossary.
    details_->setFixedHeight(details_->fontMetrics().lineSpacing() * 3 +
                             2 * details_->frameWidth() + 8);
    // Without this, Tab would stay in the box instead of going on to the buttons.
    details_->setTabChangesFocus(true);
    layout->addWidget(details_);

    auto* buttons = new QHBoxLayout;
    up_ = new QPushButton(tr("上へ(&U)"), this);
    down_ = new QPushButton(tr("下へ(&N)"), this);
    add_ = new QPushButton(tr("追加(&A)…"), this);
    remove_ = new QPushButton(tr("削除(&D)"), this);
    up_->setToolTip(tr("先に検索します（Alt+↑）"));
    down_->setToolTip(tr("後に検索します（Alt+↓）"));
    add_->setToolTip(tr("用語ファイルを開いて加えます（Insert）"));
    remove_->setToolTip(tr("一覧から外します（Delete）"));
    for (QPushButton* button : {up_, down_, add_, remove_}) {
        // Push buttons in a dialog are auto-default, so one of these could otherwise take Enter
        // from OK.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addWidget(box);
    layout->addLayout(buttons);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up_, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
    connect(add_, &QPushButton::clicked, this, [this] { AddFromOpenDialog(); });
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveCurrent(); });
    connect(table_, &QTableWidget::currentCellChanged, this, [this] {
        FillDetails();
        JudgeButtons();
    });

    // The empty source makes the worker take its default one. Results arrive through the event
    // loop, so none can reach ShowFacts while this constructor is still running. The dialog is the
    // worker's parent, which ends the callbacks along with the dialog.
    worker_ = new GlossaryFactsWorker(
        {}, [this](int key, const formats::PlacedFacts& facts) { ShowFacts(key, facts); }, this);
    for (const GlossaryRow& row : rows)
        AddRow(row);
    if (table_->rowCount() > 0)
        table_->setCurrentCell(0, kName);
    // Called here as well because an empty list sets no current cell, and so no change would be
    // signalled to fill the box and judge the buttons.
    FillDetails();
    JudgeButtons();
    table_->setFocus();
}

GlossaryListDialog::~GlossaryListDialog() = default;

// Appends a row whose facts are still unknown. The row is complete before its read is queued, so
// ShowFacts can count on an item in every column.
void GlossaryListDialog::AddRow(const GlossaryRow& row)
{
    const int at = table_->rowCount();
    table_->insertRow(at);
    const int key = nextKey_++;
    auto* name = new QTableWidgetItem(row.shown);
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    name->setCheckState(row.on ? Qt::Checked : Qt::Unchecked);
    name->setData(kKeyRole, key);
    name->setData(kNameRole, row.name);
    name->setData(kFolderRole, row.folder);
    name->setData(kMineRole, row.mine);
    name->setToolTip(row.shown);
    table_->setItem(at, kName, name);
    for (int column = kForm; column < kColumns; ++column) {
        // The dots mark a read that is still to come; ShowFacts overwrites them with either the
        // form or the trouble.
        auto* item = new QTableWidgetItem(column == kForm ? QStringLiteral("…") : QString());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (column == kEntries)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(at, column, item);
    }
    worker_->Read(key, row.name, row.folder);
}

// Searches the rows anew each time, since they may have been moved since the key was given.
// Returns -1 when the row has been removed.
int GlossaryListDialog::RowOfKey(int key) const
{
    for (int row = 0; row < table_->rowCount(); ++row)
        if (table_->item(row, kName)->data(kKeyRole).toInt() == key)
            return row;
    return -1;
}

void GlossaryListDialog::ShowFacts(int key, const formats::PlacedFacts& placed)
{
    // Counted before the row is looked up, so a result for a removed row counts as read too.
    ++factsRead_;
    const int row = RowOfKey(key);
    if (row < 0) // removed meanwhile
        return;
    const glossik::GlossaryFacts& facts = placed.facts;
    QTableWidgetItem* name = table_->item(row, kName);
    // AddFromOpenDialog compares picked files with this text, so from here on a glossary given by
    // a short name is recognised by its full one.
    name->setText(placed.shown);
    name->setToolTip(placed.shown);
    const QString trouble = TroubleOf(facts);
    name->setData(kTroubleRole, trouble);
    // With trouble, the encoding, entries and languages cells stay empty as AddRow left them, and
    // the whole row is drawn in the disabled text colour. The row can still be selected, moved and
    // switched on or off.
    if (!trouble.isEmpty()) {
        table_->item(row, kForm)->setText(trouble);
        table_->item(row, kForm)->setToolTip(trouble);
        for (int column = kName; column < kColumns; ++column)
            table_->item(row, column)
                ->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
    } else {
        table_->item(row, kForm)->setText(FormText(facts));
        table_->item(row, kEncoding)->setText(EncodingText(facts));
        table_->item(row, kEntries)->setText(QLocale::c().toString(facts.entries));
        QStringList languages;
        for (const std::string& language : facts.languages)
            languages << QString::fromStdString(language);
        table_->item(row, kLanguages)->setText(languages.join(QStringLiteral(", ")));
        table_->item(row, kLanguages)->setToolTip(languages.join(QStringLiteral(", ")));
    }
    // The box shows the current row alone, so facts for another row leave it as it is.
    if (row == table_->currentRow())
        FillDetails();
}

void GlossaryListDialog::FillDetails()
{
    const int row = table_->currentRow();
    if (row < 0) {
        details_->setPlainText(QString());
        return;
    }
    const QTableWidgetItem* name = table_->item(row, kName);
    QString text = name->text();
    const QString trouble = name->data(kTroubleRole).toString();
    if (!trouble.isEmpty())
        text += QLatin1Char('\n') + trouble;
    if (name->data(kMineRole).toBool())
        text += QLatin1Char('\n') + tr("自分の用語集（用語を追加した先）");
    details_->setPlainText(text);
}

// With three rows and the last one current (row 2), up is on and down is off, since 2 + 1 is not
// below 3. With no current row (-1), the test row >= 0 is what keeps down off, because -1 + 1
// would pass as below the count.
void GlossaryListDialog::JudgeButtons()
{
    const int row = table_->currentRow();
    up_->setEnabled(row > 0);
    down_->setEnabled(row >= 0 && row + 1 < table_->rowCount());
    // My glossary is searched whenever it is there: it is turned off, not
    // removed.
    remove_->setEnabled(row >= 0 && !table_->item(row, kName)->data(kMineRole).toBool());
}

// Swaps the current row with its neighbour; at either end of the list, or with no current row,
// nothing happens.
void GlossaryListDialog::MoveCurrent(int step)
{
    const int row = table_->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= table_->rowCount())
        return;
    // Both items are taken out before either is put back, because setItem deletes an item it finds
    // in the cell. Moving the items themselves carries the box, the key and the other roles along,
    // so facts still being read find the glossary in its new row.
    for (int column = 0; column < kColumns; ++column) {
        QTableWidgetItem* a = table_->takeItem(row, column);
        QTableWidgetItem* b = table_->takeItem(to, column);
        table_->setItem(row, column, b);
        table_->setItem(to, column, a);
    }
    // The selection follows the glossary, so pressing again moves the same one further. The column
    // is kept.
    table_->setCurrentCell(to, table_->currentColumn() < 0 ? kName : table_->currentColumn());
    JudgeButtons();
}

void GlossaryListDialog::RemoveCurrent()
{
    const int row = table_->currentRow();
    // Tested here as well as in JudgeButtons, because the Delete key comes here without going
    // through the button.
    if (row < 0 || table_->item(row, kName)->data(kMineRole).toBool())
        return;
    table_->removeRow(row);
    if (table_->rowCount() > 0)
        table_->setCurrentCell(std::min(row, table_->rowCount() - 1), kName);
    // The current cell may already have the right position once the row is gone, and setting it
    // then signals no change; the box and the buttons are therefore refreshed directly.
    FillDetails();
    JudgeButtons();
}

void GlossaryListDialog::AddFromOpenDialog()
{
    if (!open_ || !open_->Execute())
        return;
    QStringList names = open_->FileNames();
    if (names.isEmpty())
        names << open_->FileName();
    QStringList refused;
    for (const QString& picked : names) {
        // Made absolute so that it can be compared with the full names in the list.
        const QString full = QFileInfo(picked).absoluteFilePath();
        // The settings keep a glossary a line: a name with a line break in
        // it would come back as two.
        if (full.contains(QLatin1Char('\n')) || full.contains(QLatin1Char('\r'))) {
            refused << full;
            continue;
        }
        // One that is listed already stays where it is.
        bool listed = false;
        // The table is searched again for each name, so a file picked twice in one go is also
        // added once. The names are compared as plain text.
        for (int row = 0; row < table_->rowCount() && !listed; ++row)
            listed = table_->item(row, kName)->text() == full;
        if (!listed)
            AddRow({full, QString(), full, true, false});
    }
    table_->setCurrentCell(table_->rowCount() - 1, kName);
    table_->setFocus();
    // Written last, since selecting a row above fills the same box and would wipe the message.
    if (!refused.isEmpty())
        details_->setPlainText(tr("改行を含む名前の用語ファイルは使えません：\n") +
                               refused.join(QLatin1Char('\n')));
}

// Builds a new list from the table. The values follow the order of GlossaryRow's fields; the shown
// name comes from the item's text, which ShowFacts may have updated, and the key and trouble are
// left out.
QList<GlossaryRow> GlossaryListDialog::Rows() const
{
    QList<GlossaryRow> rows;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* name = table_->item(row, kName);
        rows.append({name->data(kNameRole).toString(), name->data(kFolderRole).toString(),
                     name->text(), name->checkState() == Qt::Checked,
                     name->data(kMineRole).toBool()});
    }
    return rows;
}

bool GlossaryListDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != table_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Some platforms, macOS among them, set the keypad modifier for arrow keys; left in, it would
    // make the exact comparisons below fail.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Ctrl works like Alt here. The modifiers must match exactly, so Alt+Shift+Up goes on to the
    // table.
    const bool move = mods == Qt::AltModifier || mods == Qt::ControlModifier;
    if (move && key->key() == Qt::Key_Up) {
        MoveCurrent(-1);
        // Returning true ends the event even when the row could not move, so the table does not
        // move its cursor as well.
        return true;
    }
    if (move && key->key() == Qt::Key_Down) {
        MoveCurrent(1);
        return true;
    }
    if (mods == Qt::NoModifier && key->key() == Qt::Key_Delete) {
        RemoveCurrent();
        return true;
    }
    if (mods == Qt::NoModifier && key->key() == Qt::Key_Insert) {
        AddFromOpenDialog();
        return true;
    }
    if (mods == Qt::NoModifier && key->key() == Qt::Key_Space && table_->currentRow() >= 0) {
        // The box of the row, wherever in the row the cursor stands.
        QTableWidgetItem* name = table_->item(table_->currentRow(), kName);
        name->setCheckState(name->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace glossik::ui
