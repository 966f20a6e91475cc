#pragma once
// A progress display for tests: keeps the panel texts and the progress value like the status bar
// does, and records every call in order so a test can check what was shown and when.

#include "engine/Progress.h"

#include <map>
#include <string>
#include <vector>

namespace tillwise {

class RecordingProgress final : public IProgress {
public:
    struct Event {
        enum Kind { Text, Value, Repaint } kind;
        int panel = 0;    // Text
        int value = 0;    // Value
        std::string text; // Text
    };

    void SetPanelText(int panel, const std::string& text) override {
        panels[panel] = text;
        events.push_back({Event::Text, panel, 0, text});
    }
    int ProgressValue() const override { return value; }
    void SetProgressValue(int newValue) override {
        value = newValue;
        events.push_back({Event::Value, 0, newValue, {}});
    }
    void RepaintNow() override {
        ++repaints;
        events.push_back({Event::Repaint, 0, 0, {}});
    }

    // The values set, in order.
    std::vector<int> Values() const {
        std::vector<int> result;
        for (const Event& event : events)
            if (event.kind == Event::Value)
                result.push_back(event.value);
        return result;
    }

    std::map<int, std::string> panels;
    int value = 0;
    int repaints = 0;
    std::vector<Event> events;
};

} // namespace tillwise
