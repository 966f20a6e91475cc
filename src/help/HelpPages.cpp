#include "help/HelpPages.h"

#include "analysis/AnalysisReports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tillwise {

namespace {

// The folder of the built-in pages among the program's Qt resources.
const QString kFolder = QStringLiteral(":/help");

QString StripPrefix(const QString& address) {
    const QString prefix = QString::fromLatin1(kResPrefix);
    return address.startsWith(prefix, Qt::CaseInsensitive) ? address.mid(prefix.size()) : address;
}

// Pages and the style sheet are HTML resources; pictures are not.
bool HasSuffix(const QString& file, std::initializer_list<const char*> suffixes) {
    // The suffix is the text after the last dot, so "a.b.htm" gives "htm"; an empty file name
    // gives an empty suffix and false.
    const QString suffix = QFileInfo(file).suffix();
    for (const char* s : suffixes)
        if (suffix.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString ResourceName(const QString& addressOrName) {
    QString file = StripPrefix(addressOrName).section(QLatin1Char('#'), 0, 0);
    file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? file : file.left(dot)).toUpper();
}

QString AddressWithoutExtension(const QString& address) {
    const int dot = address.lastIndexOf(QLatin1Char('.'));
    const int slash = address.lastIndexOf(QLatin1Char('/'));
    // The dot must come after the last slash, so a dot in a folder name is not taken as an
    // extension.
    return dot > slash ? address.left(dot) : address;
}

QStringList ResourceFileNames() {
    return QDir(kFolder).entryList(QDir::Files, QDir::Name);
}

QString ResourceFile(const QString& addressOrName) {
    const QString name = ResourceName(addressOrName);
    if (name.isEmpty())
        return {};
    // The folder is listed and scanned again on every call. In name order, the first file with a
    // matching base name wins.
    for (const QString& file : ResourceFileNames())
        if (QFileInfo(file).completeBaseName().toUpper() == name)
            return kFolder + QLatin1Char('/') + file;
    return {};
}

QUrl ResourceUrl(const QString& addressOrName) {
    const QString file = ResourceFile(addressOrName);
    if (file.isEmpty())
        return {};
    // "qrc" + ":/help/x.htm" gives "qrc:/help/x.htm".
    QUrl url(QStringLiteral("qrc") + file);
    // The fragment comes from the argument as given, since ResourceName dropped it for the lookup.
    const int hash = addressOrName.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        url.setFragment(addressOrName.mid(hash + 1));
    return url;
}

bool IsPageResource(const QString& addressOrName) {
    return HasSuffix(ResourceFile(addressOrName), {"htm", "html"});
}

namespace {
// A page's text as it shows: the about page names the reference tables in use.
QString PageText(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    const QString edition = QStringLiteral("@REFERENCE_EDITION@");
    if (text.contains(edition))
        text.replace(edition, ReferenceDataEdition().toHtmlEscaped());
    return text;
}
} // namespace

QString ReadHtmlResource(const QString& name) {
    const QString file = ResourceFile(name);
    // A picture fails here as not found, not as unreadable.
    if (file.isEmpty() || !HasSuffix(file, {"htm", "html", "css"}))
        throw std::runtime_error(("Can't find resource: " + name).toStdString());
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Can't load resource: " + name).toStdString());
    return PageText(in.readAll());
}

QVariant BuiltInResource(int type, const QUrl& name) {
    // URLs of other schemes give an invalid value, so the caller's own loading can try them.
    if (!name.scheme().isEmpty() && name.scheme() != QLatin1String("qrc"))
        return {};
    // Only the file name of the path counts, so "qrc:/help/x.jpg" and "x.jpg" name the same
    // resource.
    const QString file = ResourceFile(QFileInfo(name.path()).fileName());
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    // Pictures go back as raw bytes for the document to decode; pages and the style sheet go back
    // as text.
    if (type == QTextDocument::ImageResource)
        return bytes;
    return PageText(bytes);
}

QVariant THelpDocument::loadResource(int type, const QUrl& name) {
    const QVariant builtIn = BuiltInResource(type, name);
    return builtIn.isValid() ? builtIn : QTextDocument::loadResource(type, name);
}

} // namespace tillwise
