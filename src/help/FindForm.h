#pragma once
// The viewer's find dialog: the text, "Match case", the direction (down at first) and
// "Find Next". It stays open while the user searches on.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tillwise {

class TFindForm final : public QDialog {
    Q_OBJECT
public:
    explicit TFindForm(QWidget* parent = nullptr);

    QLineEdit* TextEdit() const { return text_; }
    QCheckBox* MatchCase() const { return matchCase_; }
    QRadioButton* Up() const { return up_; }
    QRadioButton* Down() const { return down_; }
    QPushButton* FindNextButton() const { return findNext_; }

signals:
    void FindRequested(const QString& text, bool matchCase, bool down);

private:
    QLineEdit* text_;
    QCheckBox* matchCase_;
    QRadioButton* up_;
    QRadioButton* down_;
    QPushButton* findNext_;
};

} // namespace tillwise
