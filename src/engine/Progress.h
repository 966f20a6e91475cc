#pragma once
// What the engine needs of the progress display: a panel text, an integer progress value that
// the display turns into a bar, and an immediate repaint (a run blocks the user-interface thread,
// so nothing else would repaint it).

#include <string>

namespace tillwise {

class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void SetPanelText(int panel, const std::string& text) = 0;
    // The progress value shown by the bar, 0..100 (the status bar keeps it in its Tag).
    virtual int ProgressValue() const = 0;
    virtual void SetProgressValue(int value) = 0;
    virtual void RepaintNow() = 0;
};

} // namespace tillwise
