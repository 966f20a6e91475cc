// userguide_pdf OUT.pdf: prints the built-in user guide page, with its style sheet and pictures,
// to a PDF document as the help viewer prints it (title and address above, the program's title,
// date and page number below every page). Needs no display: it runs on Qt's offscreen platform.

#include "help/HelpPages.h"
#include "help/PagePrinter.h"

#include <QDate>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: userguide_pdf OUT.pdf\n");
        return 2;
    }
    try {
        tillwise::THelpDocument guide;
        guide.setBaseUrl(tillwise::ResourceUrl(QStringLiteral("UserGuide")));
        guide.setHtml(tillwise::ReadHtmlResource(QStringLiteral("UserGuide")));

        QPdfWriter pdf(QString::fromLocal8Bit(argv[1]));
        pdf.setTitle(QStringLiteral("Tillwise$ User Guide"));
        pdf.setCreator(QStringLiteral("Tillwise$"));
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
        const tillwise::PageDecoration decoration{
            QStringLiteral("Tillwise$ User Guide"), QStringLiteral("res:///HelpUserGuide.htm"),
            QStringLiteral("Tillwise$ (Version 5.20 - March 12, 2020) "), QDate::currentDate()};
        const auto pages = tillwise::PrintDocumentPages(guide, pdf, decoration, 1, 9999);
        if (pages.empty()) {
            std::fprintf(stderr, "userguide_pdf: the guide printed no page\n");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "userguide_pdf: %s\n", e.what());
        return 1;
    }
    return 0;
}
