#pragma once
// Every message box, confirmation and file dialog of the program goes through this interface.
// The program installs the Qt implementation; tests install a ScriptedDialogs that records what
// was asked and answers from a script, so no test ever waits on a modal window.

#include <deque>
#include <optional>
#include <stdexcept>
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
};

// Test responder: records every request, answers from queued replies.
class ScriptedDialogs final : public IDialogs {
public:
    struct Request {
        std::string what; // "message", "confirm", "open", "save"
        std::string title;
        std::string text; // message text, or the initial path of a file dialog
        MessageKind kind = MessageKind::Information;
    };

    std::vector<Request> requests;
    std::deque<Answer> answers;                       // for Confirm
    std::deque<std::optional<std::string>> fileNames; // for OpenFileName / SaveFileName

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
