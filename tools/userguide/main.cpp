// userguide_pdf OUT.pdf: prints the built-in user guide page, with its style sheet and pictures,
// to a PDF document as the help viewer prints it (title and address above, the program's title,
// date and page number below every page). Needs no display: it runs on Qt's offscreen platform.

#include "help/PagePrinter.h"

#include <QDate>
#include <QGuiApplication>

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
        tillwise::PrintUserGuide(QString::fromLocal8Bit(argv[1]), QDate::currentDate());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "userguide_pdf: %s\n", e.what());
        return 1;
    }
    return 0;
}
