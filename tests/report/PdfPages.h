#pragma once
// The number of pages of a PDF file as our PDF writer writes it (one "/Type /Page" object per
// page); -1 when the file is missing or no PDF.

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace tillwise::test_support {

inline int PdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString bytes = QString::fromLatin1(file.readAll());
    if (!bytes.startsWith(QLatin1String("%PDF")))
        return -1;
    return int(bytes.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

} // namespace tillwise::test_support
