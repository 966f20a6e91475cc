#pragma once
// Reading a page set: a frame set page names its frames (name, page, width, scrolling) side by
// side; any other page is shown alone. Qt's page browser keeps no link target, so before a page
// is shown each link's target is moved into its address ("tw-target:RightWin:InputCost.htm"),
// and a click is split back into its address and its target.

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tillwise {

struct FrameLayout {
    QString name;          // "LeftWin"
    QString source;        // "InputCol.htm"
    int width = 0;         // pixels; 0: the rest of the view
    bool scrolling = true; // scrolling="no" turns the scroll bars off
};

struct FrameSetLayout {
    QString title;
    std::vector<FrameLayout> frames; // from left to right
};

// The frames of a frame set page; nothing for an ordinary page.
std::optional<FrameSetLayout> ParseFrameSet(const QString& html);
// The text of a page's <title>, blanks trimmed; empty when it has none.
QString PageTitle(const QString& html);

// The page with each link's target carried in its address.
QString MarkLinkTargets(const QString& html);

struct LinkRequest {
    QUrl address;   // as written in the page ("InputCost.htm", "#p100", "mailto:...")
    QString target; // "RightWin", "_blank", or empty for the frame the link is in
};
LinkRequest SplitMarkedLink(const QUrl& clicked);

} // namespace tillwise
