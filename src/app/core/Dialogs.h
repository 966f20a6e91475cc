#pragma once
// Every message box, confirmation and file dialog of the program goes through this interface.
// The program installs the Qt implementation; tests install a ScriptedDialogs (test support) that
// records what was asked and answers from a script, so no test ever waits on a modal window.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tillwise {

enum class MessageKind { Information, Warning, Error };
enum class Answer { Yes, No, Cancel };

struct FileFilter {
    std::string description; // "Scenario files"
    std::string pattern;     // "*.crs"
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // A message with an OK button; the title is the system's own ("Warning", "Error", ...).
    virtual void Message(MessageKind kind, const std::string& title, const std::string& text) = 0;
    // A question answered Yes, No or Cancel (Cancel also when the window is closed).
    virtual Answer Confirm(const std::string& title, const std::string& text,
                           bool withCancel = true) = 0;
    // A file chooser; nothing when the user cancels.
    virtual std::optional<std::string> OpenFileName(const std::string& title,
                                                    const std::string& initialPath,
                                                    const std::vector<FileFilter>& filters) = 0;
    virtual std::optional<std::string> SaveFileName(const std::string& title,
                                                    const std::string& initialPath,
                                                    const std::vector<FileFilter>& filters) = 0;
    // One of the program's own windows shown modally (the welcome screen, `window` names it):
    // `show` shows it and returns when the user leaves it. Tests answer it from their script
    // instead, so no test waits on the window.
    virtual void ShowModalWindow(const std::string& window, const std::function<void()>& show) = 0;
    // The blank-scenario prompt: scenario `blankScenario` holds no field; the user may copy
    // another scenario into it, the choice preset to `preset`. The scenario chosen when the user
    // answers Yes; nothing for No.
    virtual std::optional<int> CopyScenarioPrompt(int blankScenario, int preset) = 0;
};

} // namespace tillwise
