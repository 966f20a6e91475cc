#pragma once
// A dialog responder for tests: records every request and answers from queued replies.

#include "app/core/Dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tillwise {

// Test responder: records every request, answers from queued replies.
class ScriptedDialogs final : public IDialogs {
public:
    struct Request {
        std::string what; // "message", "confirm", "open", "save"
        std::string title;
        std::string text; // message text, or the initial path of a file dialog
        MessageKind kind = MessageKind::Information;
        int preset = 0; // the scenario a blank-scenario prompt offered
    };
    // An answer to the blank-scenario prompt: No, or Yes with the offered scenario or another.
    struct CopyAnswer {
        bool yes = false;
        std::optional<int> choice; // Yes without a choice takes the offered scenario
    };

    std::vector<Request> requests;
    std::deque<Answer> answers;                       // for Confirm
    std::deque<std::optional<std::string>> fileNames; // for OpenFileName / SaveFileName
    // The program's own modal windows asked for, by name, kept apart from the dialogs above;
    // the responder plays the user while the window is up (nothing: left at once).
    std::vector<std::string> modalWindows;
    std::function<void(const std::string& window)> modalResponder;
    std::deque<CopyAnswer> copyAnswers; // for CopyScenarioPrompt

    void Message(MessageKind kind, const std::string& title, const std::string& text) override {
        requests.push_back({"message", title, text, kind});
    }
    Answer Confirm(const std::string& title, const std::string& text, bool) override {
        requests.push_back({"confirm", title, text});
        if (answers.empty())
            throw std::logic_error("unexpected confirmation: " + text);
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> OpenFileName(const std::string& title, const std::string& path,
                                            const std::vector<FileFilter>&) override {
        return nextFile("open", title, path);
    }
    std::optional<std::string> SaveFileName(const std::string& title, const std::string& path,
                                            const std::vector<FileFilter>&) override {
        return nextFile("save", title, path);
    }

    void ShowModalWindow(const std::string& window, const std::function<void()>&) override {
        modalWindows.push_back(window);
        if (modalResponder)
            modalResponder(window);
    }

    std::optional<int> CopyScenarioPrompt(int blankScenario, int preset) override {
        requests.push_back({"copy", "Warning: Blank Scenario",
                            "Scenario " + std::to_string(blankScenario) + " is a blank scenario",
                            MessageKind::Warning, preset});
        if (copyAnswers.empty())
            throw std::logic_error("unexpected blank-scenario prompt");
        const CopyAnswer a = copyAnswers.front();
        copyAnswers.pop_front();
        if (!a.yes)
            return std::nullopt;
        return a.choice.value_or(preset);
    }

private:
    std::optional<std::string> nextFile(const char* what, const std::string& title,
                                        const std::string& path) {
        requests.push_back({what, title, path});
        if (fileNames.empty())
            throw std::logic_error(std::string("unexpected file dialog: ") + title);
        auto f = fileNames.front();
        fileNames.pop_front();
        return f;
    }
};

} // namespace tillwise
