#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("QL-7705M TRANSCEIVER TEST SOFTWARE");
    w.show();
    return app.exec();
}
