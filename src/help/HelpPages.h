#pragma once
// The built-in help pages, their style sheet and pictures. Each is addressed "res:///" + a file
// name; the name part of the file name, in capitals, is its resource name ("res:///InputCost.htm"
// is INPUTCOST), so addresses and names match whatever the case of the file name.

#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace tillwise {

inline constexpr const char* kResPrefix = "res:///";

// "res:///HelpInput.htm" -> "HELPINPUT"; a bare name ("InputCost") gives its capitals too.
QString ResourceName(const QString& addressOrName);
// The address without its extension: "res:///HelpInput.htm" -> "res:///HelpInput".
QString AddressWithoutExtension(const QString& address);
// The file of a built-in resource inside the program (a Qt resource path), or empty.
QString ResourceFile(const QString& addressOrName);
// The URL the page browsers load a built-in resource from, with its fragment kept; an empty URL
// when there is no such resource.
QUrl ResourceUrl(const QString& addressOrName);
// Whether a built-in resource is a page (not the style sheet, not a picture).
bool IsPageResource(const QString& addressOrName);
// The text of an HTML resource (a page or the style sheet). Throws std::runtime_error "Can't find
// resource: " + name when there is none (a picture is none) and "Can't load resource: " + name
// when it cannot be read.
QString ReadHtmlResource(const QString& name);
// Every built-in page and picture by file name (for the tests and the guide's PDF).
QStringList ResourceFileNames();
// A page, the style sheet or a picture that a page refers to ("Style.css", "qrc:/help/x.jpg"),
// as a page document takes it: text for pages and style sheets, bytes for pictures; an invalid
// value when there is no such resource.
QVariant BuiltInResource(int type, const QUrl& name);

// A document over the built-in pages: its style sheet and pictures load from the resources.
class THelpDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

} // namespace tillwise
