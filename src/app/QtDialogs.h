/*
 * Declares the Qt implementation of IDialogs. Every dialog it opens uses parent_ as its parent,
 * and SetParent can change that widget later, so an instance made before the window it serves can
 * be attached to that window afterwards.
 */
#pragma once
// The dialog interface shown as Qt's modal dialogs.

#include "app/core/Dialogs.h"

class QWidget;

namespace tillwise {

class QtDialogs final : public IDialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void Message(MessageKind kind, const std::string& title, const std::string& text) override;
    Answer Confirm(const std::string& title, const std::string& text, bool withCancel) override;
    std::optional<std::string> OpenFileName(const std::string& title,
                                            const std::string& initialPath,
                                            const std::vector<FileFilter>& filters) override;
    std::optional<std::string> SaveFileName(const std::string& title,
                                            const std::string& initialPath,
                                            const std::vector<FileFilter>& filters) override;
    void ShowModalWindow(const std::string& window, const std::function<void()>& show) override;
    std::optional<int> CopyScenarioPrompt(int blankScenario, int preset) override;

private:
    // Not deleted here. While it is null, the dialogs open without a parent window.
    QWidget* parent_;
};

} // namespace tillwise
