/*
 * Implements the dialog interface with Qt's modal message boxes, file dialogs and the
 * copy-scenario form, each parented to the stored widget. Text crosses from std::string to QString
 * through q, and file filters are joined into Qt's filter string. A cancelled or empty choice
 * comes back as nullopt, so callers see "nothing chosen" and never an empty file name.
 */
#include "app/QtDialogs.h"

#include "app/CopyScenarioForm.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace tillwise {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Each filter becomes "description (pattern)" and the parts are joined with ";;". For example
// {"Scenario files", "*.crs"} and {"All files", "*.*"} give "Scenario files (*.crs);;All files
// (*.*)".
QString filterText(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const auto& f : filters)
        parts << QStringLiteral("%1 (%2)").arg(q(f.description), q(f.pattern));
    return parts.join(QStringLiteral(";;"));
}

} // namespace

void QtDialogs::Message(MessageKind kind, const std::string& title, const std::string& text) {
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(parent_, q(title), q(text));
        break;
    case MessageKind::Warning:
        QMessageBox::warning(parent_, q(title), q(text));
        break;
    case MessageKind::Error:
        QMessageBox::critical(parent_, q(title), q(text));
        break;
    }
}

Answer QtDialogs::Confirm(const std::string& title, const std::string& text, bool withCancel) {
    auto buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    // The default button is Cancel when it is offered and No otherwise, so pressing Enter never
    // answers Yes.
    const auto r = QMessageBox::question(parent_, q(title), q(text), buttons,
                                         withCancel ? QMessageBox::Cancel : QMessageBox::No);
    if (r == QMessageBox::Yes)
        return Answer::Yes;
    if (r == QMessageBox::No)
        return Answer::No;
    // Any other result, such as a box closed without a button, counts as Cancel when Cancel was
    // offered and as No when it was not.
    return withCancel ? Answer::Cancel : Answer::No;
}

std::optional<std::string> QtDialogs::OpenFileName(const std::string& title,
                                                   const std::string& initialPath,
                                                   const std::vector<FileFilter>& filters) {
    const QString f =
        QFileDialog::getOpenFileName(parent_, q(title), q(initialPath), filterText(filters));
    if (f.isEmpty())
        return std::nullopt;
    return f.toStdString();
}

std::optional<std::string> QtDialogs::SaveFileName(const std::string& title,
                                                   const std::string& initialPath,
                                                   const std::vector<FileFilter>& filters) {
    // A dialog object is used here rather than the static save call, so the default suffix can be
    // set on it.
    QFileDialog dialog(parent_, q(title), q(initialPath), filterText(filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without extension takes the first filter's, so the dialog's question before
    // replacing a file is asked about the file that is written.
    if (!filters.empty() && filters.front().pattern.starts_with("*."))
        dialog.setDefaultSuffix(q(filters.front().pattern.substr(2)));
    // A dialog that is accepted but has no selected file is treated the same as a cancelled one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

// The window name is not used. The callback is run as given, so any modality comes from the show
// function itself.
void QtDialogs::ShowModalWindow(const std::string& /*window*/, const std::function<void()>& show) {
    show();
}

// Centred on the screen, as a prompt that interrupts the switch to another scenario.
std::optional<int> QtDialogs::CopyScenarioPrompt(int blankScenario, int preset) {
    // The form lives only for this call. exec blocks until it closes, and only an accepted form
    // yields a scenario.
    TCopyScenarioForm form(parent_);
    form.Prepare(blankScenario, preset);
    form.CentreOnScreen();
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.ChosenScenario();
}

} // namespace tillwise
