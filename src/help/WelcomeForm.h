#pragma once
// TWelcomeForm: the screen that greets the user at start-up. It introduces the program, offers
// the user guide and the publisher's contact line, closes with "Start" and carries the check box
// "Don't show this screen again", whose state the main window keeps in its settings file.

#include "app/core/Dialogs.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tillwise {

class TWelcomeForm final : public QDialog {
    Q_OBJECT
public:
    // `openUserGuide` runs when the user follows "The User Guide".
    TWelcomeForm(IDialogs& dialogs, std::function<void()> openUserGuide, QWidget* parent = nullptr);

    static QString VersionNote();
    static QStringList IntroductionLines();
    static QString ContactText();

    bool DontShowAgain() const;
    void SetDontShowAgain(bool dontShow);
    QCheckBox* DontShowCheckBox() const { return checkBox_; }
    QPushButton* StartButton() const { return bitBtnStart_; }
    QLabel* UserGuideLink() const { return labelUserGuide_; }
    QLabel* ContactLink() const { return labelContact_; }

    void LabelUserGuideClick();
    void LabelContactClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* makeLink(const QString& text);

    IDialogs& dialogs_;
    std::function<void()> openUserGuide_;
    QLabel* labelUserGuide_ = nullptr;
    QLabel* labelContact_ = nullptr;
    QPushButton* bitBtnStart_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
};

} // namespace tillwise
