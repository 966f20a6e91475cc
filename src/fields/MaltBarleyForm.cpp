/*
 * A modal dialog for six barley prices and a malt percentage in one record. The constructor builds
 * the grid and registers each input under a tag: 1..6 for prices, 7 for the percentage. Bind makes
 * a TEditBinding for each price and loads the spin box from MaltBarley. done commits the prices,
 * writes the percentage, and keeps the dialog open on any refusal. eventFilter routes Enter and
 * arrow keys through NextTag and highlights typing in the price inputs.
 */
#include "fields/MaltBarleyForm.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "data/Table.h"
#include "fields/CropFrame.h"
#include "fields/FieldBinder.h"
#include "fields/ValueBarSpinEdit.h"

namespace tillwise {

namespace {

// Prices show two decimals and are edited as "#.##".
const FieldFormats kPriceFormat{"0.00", "#.##"};
// Tag 0 means no input; TagOf returns it for unknown widgets.
constexpr int kPercentageTag = 7;
constexpr int kStartPercentage = 100;

// Entries 0..2 are the malt column and 3..5 the feed column; the row texts repeat, so labels come
// from the first three.
struct PriceInput {
    const char* field;
    const char* column;
    const char* row;
};
// By tag 1..6.
constexpr PriceInput kPrices[] = {
    {"PriceLow", "Malt barley", "Worst possible price"},
    {"PriceHigh", "Malt barley", "Best possible price"},
    {"PriceMost", "Malt barley", "Most likely price"},
    {"PriceLow2", "Feed barley", "Worst possible price"},
    {"PriceHigh2", "Feed barley", "Best possible price"},
    {"PriceMost2", "Feed barley", "Most likely price"},
};

} // namespace

TMaltBarleyForm::TMaltBarleyForm(IDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Malt Barley Prices"));
    setModal(true);
    // RunModal is a replaceable member; ShowModal runs whatever it holds.
    RunModal = [](TMaltBarleyForm& form) { form.exec(); };

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (int column : {1, 2}) {
        auto* heading =
            new QLabel(column == 1 ? QStringLiteral("Malt barley") : QStringLiteral("Feed barley"));
        heading->setAlignment(Qt::AlignCenter);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        grid->addWidget(heading, 0, column);
    }
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel(QString::fromLatin1(kPrices[row].row));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row + 1, 0);
    }
    QLineEdit** edits[] = {&DBEditMBW, &DBEditMBB, &DBEditMBM, &DBEditFBW, &DBEditFBB, &DBEditFBM};
    for (int tag = 1; tag <= 6; ++tag) {
        const PriceInput& p = kPrices[tag - 1];
        auto* edit = new QLineEdit;
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setAccessibleName(QString::fromLatin1(p.column) + QStringLiteral(", ") +
                                QString::fromLatin1(p.row));
        // Malt inputs are lime and feed inputs aqua.
        SetInputColour(edit, tag <= 3 ? LimeColour() : AquaColour());
        // Tags fill the malt column, then the feed column: tag 5 goes to row (4 % 3) + 1 = 2,
        // column 2.
        grid->addWidget(edit, (tag - 1) % 3 + 1, tag <= 3 ? 1 : 2);
        *edits[tag - 1] = edit;
        // The named member and inputs_ hold the same edit.
        inputs_[tag] = edit;
    }
    auto* percentLabel = new QLabel(QStringLiteral("% chance of  malt :"));
    percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(percentLabel, 4, 0);
    BMSpinEdit1 = new TValueBarSpinEdit;
    BMSpinEdit1->SetBounds(0, 100);
    BMSpinEdit1->SetBarColours(AquaColour(), LimeColour());
    BMSpinEdit1->setValue(kStartPercentage);
    BMSpinEdit1->setAccessibleName(QStringLiteral("Malt barley, % chance of  malt :"));
    grid->addWidget(BMSpinEdit1, 4, 1);
    inputs_[kPercentageTag] = BMSpinEdit1;
    for (int column : {1, 2})
        grid->setColumnMinimumWidth(column, 90);

    BitBtnClose = new QPushButton(QStringLiteral("&Close"));
    BitBtnClose->setAccessibleName(QStringLiteral("Close"));
    BitBtnClose->setFocusPolicy(Qt::ClickFocus); // never reached by Tab
    // With autoDefault off, Enter in an input does not press Close.
    BitBtnClose->setAutoDefault(false);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (int tag = 1; tag <= kPercentageTag; ++tag)
        inputs_[tag]->installEventFilter(this);
    // The spin box's inner line edit receives the key and focus events, so it is filtered too;
    // TagOf maps it to tag 7 through its parent.
    BMSpinEdit1->findChild<QLineEdit*>()->installEventFilter(this);
    // Close maps to tag 0, so navigation keys on it are swallowed and go nowhere.
    BitBtnClose->installEventFilter(this);
    // Tab runs down the malt column with the percentage, then down the feed column.
    constexpr int kTabOrder[] = {1, 2, 3, kPercentageTag, 4, 5, 6};
    // Each adjacent pair of kTabOrder is chained.
    for (std::size_t i = 1; i < std::size(kTabOrder); ++i)
        setTabOrder(inputs_[kTabOrder[i - 1]], inputs_[kTabOrder[i]]);
}

TMaltBarleyForm::~TMaltBarleyForm() {
    // The bindings are released here, before the base destructor deletes the inputs.
    Unbind();
}

void TMaltBarleyForm::Bind(TTable& record) {
    // Unbinding first drops the previous record's bindings and subscriptions.
    Unbind();
    record_ = &record;
    for (int tag = 1; tag <= 6; ++tag)
        bindings_[tag - 1] =
            std::make_unique<TEditBinding>(static_cast<QLineEdit*>(inputs_[tag]), record,
                                           kPrices[tag - 1].field, kPriceFormat, dialogs_);
    // A null percentage is filled with 100 before the spin box reads it.
    if (record.IsNull("MaltBarley"))
        WriteRecordField(record, record.FieldIndex("MaltBarley"), double(kStartPercentage));
    // qRound rounds half away from zero: a stored 62.5 shows as 63.
    BMSpinEdit1->setValue(qRound(record.AsFloat("MaltBarley")));
}

void TMaltBarleyForm::Unbind() {
    for (auto& b : bindings_)
        b.reset();
    record_ = nullptr;
}

void TMaltBarleyForm::ShowModal(TTable& record) {
    Bind(record);
    RunModal(*this);
    // After the modal run the record is released even if done already unbound it.
    Unbind();
}

void TMaltBarleyForm::Open(TTable& record) {
    // A modeless open stays bound until done or the next Bind.
    Bind(record);
    show();
    activateWindow();
}

void TMaltBarleyForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing starts on the worst malt price.
    DBEditMBW->setFocus(Qt::OtherFocusReason);
}

void TMaltBarleyForm::done(int result) {
    // Without a bound record the dialog closes at once.
    if (record_) {
        // Typed prices go into the record as leaving their input would; refused text keeps the
        // dialog open so it can be corrected.
        for (auto& b : bindings_)
            if (b && !b->Commit())
                return;
        // The spin box settles before its bounded value is written as the percentage; a refusal
        // returns and keeps the dialog open.
        BMSpinEdit1->Settle();
        TTable& record = *record_;
        if (!RunUserAction(dialogs_, [&] {
                WriteRecordField(record, record.FieldIndex("MaltBarley"),
                                 double(BMSpinEdit1->BoundedValue()));
            }))
            return;
        Unbind();
    }
    QDialog::done(result);
}

int TMaltBarleyForm::TagOf(const QObject* widget) const {
    for (int tag = 1; tag <= kPercentageTag; ++tag)
        if (inputs_[tag] == widget)
            return tag;
    // A child of the spin box counts as the percentage input.
    return widget && widget->parent() == BMSpinEdit1 ? kPercentageTag : 0;
}

int TMaltBarleyForm::NextTag(int tag, int key) {
    // Per tag 1..7: where Enter or Down, Up, and Left or Right go. Enter cycles the malt column
    // with the percentage and the feed column by itself.
    static constexpr int kMoves[8][3] = {{0, 0, 0}, {2, 7, 4}, {3, 1, 5}, {7, 2, 6},
                                         {5, 6, 1}, {6, 4, 2}, {4, 5, 3}, {1, 3, 0}};
    if (tag < 1 || tag > kPercentageTag)
        return 0;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        return kMoves[tag][0];
    case Qt::Key_Up:
        return kMoves[tag][1];
    default:
        return kMoves[tag][2];
    }
}

bool TMaltBarleyForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Up &&
            key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        if (const int next = NextTag(TagOf(watched), key))
            inputs_[next]->setFocus(Qt::OtherFocusReason);
        // The six navigation keys are swallowed even when there is no move, so they never reach
        // the input.
        return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const int tag = TagOf(watched);
        // Only the price edits get the typing highlight; the percentage is left as it is.
        if (tag >= 1 && tag <= 6)
            ShowTyping(static_cast<QLineEdit*>(watched), event->type() == QEvent::FocusIn);
    }
    return false;
}

} // namespace tillwise
