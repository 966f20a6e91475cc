// Tillwise$: crop planning under risk.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillwise$"));

    // The main window with its field columns is still to come; until then the program shows its
    // caption and says so.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tillwise$ (Version 5.20 - March 12, 2020)"));
    auto* label = new QLabel(QStringLiteral("Tillwise$ is being built: the field columns and the "
                                            "scenario tools are not here yet."));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}
