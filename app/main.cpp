#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalo"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Korvalo v1.0"));
    window.show();
    app.exec();
    return 0;
}
