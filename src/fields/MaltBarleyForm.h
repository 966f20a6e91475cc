#pragma once
// TMaltBarleyForm, "Malt Barley Prices": the two price triangles of a malt barley field (malt
// and feed) and the chance in percent that the crop makes malting grade. Its price inputs edit
// the field column's own record directly; the percentage is the dialog's own value, written
// into the record, within 0..100, when the dialog closes.
//
// The dialog sees Enter, Up, Down, Left and Right before its inputs and moves between them by
// its own table, so Up and Down never step the percentage (only its arrows do) and Left and
// Right never move a caret.

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace tillwise {

class IDialogs;
class TEditBinding;
class TTable;
class TValueBarSpinEdit;

class TMaltBarleyForm : public QDialog {
public:
    explicit TMaltBarleyForm(IDialogs& dialogs, QWidget* parent = nullptr);
    ~TMaltBarleyForm() override;

    // Binds the inputs to a field column's record (dsMaltBarley), shows the dialog modally
    // and returns when it is closed.
    void ShowModal(TTable& record);
    // The same without waiting: binds and shows. Closing (the button or the close box) stores
    // the percentage and lets go of the record.
    void Open(TTable& record);
    // How ShowModal waits for the dialog (exec); tests drive the dialog here and close it.
    std::function<void(TMaltBarleyForm&)> RunModal;

    QLineEdit* DBEditMBW = nullptr;
    QLineEdit* DBEditMBB = nullptr;
    QLineEdit* DBEditMBM = nullptr;
    QLineEdit* DBEditFBW = nullptr;
    QLineEdit* DBEditFBB = nullptr;
    QLineEdit* DBEditFBM = nullptr;
    TValueBarSpinEdit* BMSpinEdit1 = nullptr;
    QPushButton* BitBtnClose = nullptr;
    // The input of tag 1..7 (malt worst, best, most; feed worst, best, most; percentage).
    QWidget* Input(int tag) const { return inputs_.at(tag); }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Bind(TTable& record);
    void Unbind();
    int TagOf(const QObject* widget) const;
    // The input the key moves to from the input of `tag`; 0 when the focus stays.
    static int NextTag(int tag, int key);

    IDialogs& dialogs_;
    TTable* record_ = nullptr;
    std::array<QWidget*, 8> inputs_{};
    std::array<std::unique_ptr<TEditBinding>, 6> bindings_;
};

} // namespace tillwise
