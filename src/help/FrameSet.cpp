/*
 * Reads HTML text with regular expressions rather than a full parser. ParseFrameSet takes the
 * first frameset tag, its cols list and the frame tags after it. MarkLinkTargets rewrites each
 * anchor that has both an href and a non-empty target so that the href becomes
 * "tw-target:target:href", and SplitMarkedLink takes such an address apart again when it is
 * clicked. Attribute is the helper they share for reading one attribute out of a tag's text.
 */
#include "help/FrameSet.h"

#include <QRegularExpression>

namespace tillwise {

namespace {

const QString kTargetScheme = QStringLiteral("tw-target");

// The value of attribute `name` inside one tag, quoted or bare; nothing when absent.
std::optional<QString> Attribute(const QString& tag, const QString& name) {
    // The three alternatives are double-quoted, single-quoted and bare up to a blank or '>'. For
    // `<frame name=LeftWin src="a.htm">` and "src", group 1 gives "a.htm" without its quotes.
    const QRegularExpression re(
        QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return std::nullopt;
    // Only the alternative that matched has a start of 0 or more; the other groups report -1.
    for (int group = 1; group <= 3; ++group)
        if (m.capturedStart(group) >= 0)
            return m.captured(group);
    return QString();
}

} // namespace

QString PageTitle(const QString& html) {
    static const QRegularExpression re(QStringLiteral("<title[^>]*>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    // The non-greedy match takes the first title. simplified() trims the ends and also folds inner
    // runs of blanks and line breaks into single spaces.
    return re.match(html).captured(1).simplified();
}

std::optional<FrameSetLayout> ParseFrameSet(const QString& html) {
    static const QRegularExpression frameSetTag(QStringLiteral("<frameset\\b[^>]*>"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression frameTag(QStringLiteral("<frame\\b[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch set = frameSetTag.match(html);
    if (!set.hasMatch())
        return std::nullopt;
    FrameSetLayout layout;
    layout.title = PageTitle(html);
    // Without a cols attribute, the empty string splits into one empty entry, which reads as width
    // 0. cols="150,*" gives 150 and then 0.
    const QStringList widths =
        Attribute(set.captured(), QStringLiteral("cols")).value_or(QString()).split(',');
    // Frame tags are looked for only after the frameset tag ends.
    auto frames = frameTag.globalMatch(html, set.capturedEnd());
    for (int i = 0; frames.hasNext(); ++i) {
        const QString tag = frames.next().captured();
        FrameLayout frame;
        frame.name = Attribute(tag, QStringLiteral("name")).value_or(QString());
        frame.source = Attribute(tag, QStringLiteral("src")).value_or(QString());
        // A missing attribute keeps the scroll bars, and "NO" in any case turns them off.
        frame.scrolling =
            Attribute(tag, QStringLiteral("scrolling")).value_or(QString()).toLower() != "no";
        // Frames beyond the cols list keep width 0 and share the rest of the view.
        if (i < widths.size())
            frame.width = widths.at(i).trimmed().toInt(); // "*" reads as 0: the rest
        layout.frames.push_back(frame);
    }
    return layout;
}

QString MarkLinkTargets(const QString& html) {
    static const QRegularExpression anchorTag(QStringLiteral("<a\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hrefValue(
        QStringLiteral("\\bhref\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype done = 0;
    auto tags = anchorTag.globalMatch(html);
    while (tags.hasNext()) {
        const QRegularExpressionMatch m = tags.next();
        QString tag = m.captured();
        const std::optional<QString> target = Attribute(tag, QStringLiteral("target"));
        const std::optional<QString> href = Attribute(tag, QStringLiteral("href"));
        if (target && href && !target->isEmpty()) {
            const QString marked =
                QStringLiteral("href=\"%1:%2:%3\"").arg(kTargetScheme, *target, *href);
            // `<a href="InputCost.htm" target="RightWin">` becomes `<a
            // href="tw-target:RightWin:InputCost.htm" target="RightWin">`; both values lose their
            // own quotes first.
            tag.replace(hrefValue, marked);
        }
        // Text between anchors is copied unchanged; `done` marks the end of the last tag copied.
        out += html.mid(done, m.capturedStart() - done) + tag;
        done = m.capturedEnd();
    }
    return out + html.mid(done);
}

LinkRequest SplitMarkedLink(const QUrl& clicked) {
    if (clicked.scheme() != kTargetScheme)
        return {clicked, {}};
    // The scheme and its colon are skipped, and the first colon after them ends the target. Colons
    // in the address itself stay: "tw-target:_blank:mailto:x" gives target "_blank" and address
    // "mailto:x".
    const QString rest = clicked.toString().mid(kTargetScheme.size() + 1);
    const int colon = rest.indexOf(QLatin1Char(':'));
    return {QUrl(rest.mid(colon + 1)), rest.left(colon)};
}

} // namespace tillwise
