#pragma once
// Printing a help page: the page's text flows over as many sheets as it needs, and every printed
// sheet gets, in Arial 8 points, a header (the document title on the left, the page's address
// on the right) and a footer (the viewer's title and today's date on the left, "Page n" on the
// right), each 50 pixels in from the edges.

#include <QDate>
#include <QString>

#include <vector>

class QPagedPaintDevice;
class QTextDocument;

namespace tillwise {

struct PageDecoration {
    QString documentTitle; // header, left
    QString address;       // header, right: the page address without "res:///" and extension
    QString title;         // footer, left, followed by a blank and the date
    QDate date;
};

struct PrintedPage {
    int number = 0;
    QString headerLeft, headerRight, footerLeft, footerRight;
};

// The address as the header shows it: "res:///HelpUserGuide.htm" -> "HelpUserGuide".
QString HeaderAddress(const QString& address);
// Prints pages `from` to `to` (1-based, both included; pages past the end are skipped) of the
// document onto the device, and says what went on each printed page. Throws std::runtime_error
// when the device cannot be painted on.
std::vector<PrintedPage> PrintDocumentPages(const QTextDocument& document,
                                            QPagedPaintDevice& device,
                                            const PageDecoration& decoration, int from, int to);

// Prints the built-in user guide page to a PDF document on letter paper, as the viewer prints
// it, and returns the number of pages. Throws std::runtime_error when the page is missing or the
// file cannot be written.
int PrintUserGuide(const QString& pdfPath, const QDate& date);

} // namespace tillwise
