// Each window as it looks on the offscreen platform, in both languages, saved as PNG
// files, and compared pixel by pixel with an earlier set: a change to how the windows
// are styled can be shown to leave them as they were. Prints one line per picture,
// "name: N px differ", and writes a picture of the differing pixels beside it.
//   window_look --save DIR [--compare DIR]
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QStringList>
#include <cstdio>

#include "app/Shell.h"
#include "app/Windows.h"
#include "sim/FakeSerialPort.h"
#include "ui_Form1.h"

namespace {

QString argAfter(const QStringList& args, const char* name) {
    const int i = args.indexOf(QLatin1String(name));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

// The pixels of b that differ from a, in red over a faded a.
int compare(const QImage& a, const QImage& b, QImage* marked) {
    if (a.size() != b.size()) return -1;
    *marked = a.convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            if (pa == pb) {
                const int g = qGray(pa) / 4 + 191;
                marked->setPixel(x, y, qRgb(g, g, g));
            } else {
                ++differ;
                marked->setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    return differ;
}

struct Pictures {
    QString saveDir, compareDir;
    int changed = 0;

    void take(const QString& name, QWidget* w) {
        QApplication::processEvents();
        const QImage img = w->grab().toImage();
        img.save(QDir(saveDir).filePath(name + ".png"));
        if (compareDir.isEmpty()) {
            std::printf("%s: %dx%d saved\n", qPrintable(name), img.width(), img.height());
            return;
        }
        const QImage before(QDir(compareDir).filePath(name + ".png"));
        QImage marked;
        const int n = compare(before, img, &marked);
        if (n < 0)
            std::printf("%s: size %dx%d, was %dx%d\n", qPrintable(name), img.width(), img.height(),
                        before.width(), before.height());
        else
            std::printf("%s: %d px differ\n", qPrintable(name), n);
        if (n != 0) {
            ++changed;
            if (n > 0) marked.save(QDir(saveDir).filePath("diff-" + name + ".png"));
        }
    }
};

void takeAll(Pictures& pics, bool english) {
    using namespace srdo;
    FakeBus bus;
    bus.add("/dev/fake0");
    FakeSerialPort port{bus};
    PortTable table{{"/dev/fake0"}, false};
    Shell shell(english, port, table);
    shell.start();
    Windows& win = shell.windows();
    const QString lang = english ? "-en" : "-zh";
    MainWindow* main = win.Form1.get();
    pics.take("form1" + lang, main);

    // The test strip and its red percent sign, shown.
    main->ui().Panel2->show();
    main->ui().Panel6->show();
    main->fitToControls();
    pics.take("form1-strip" + lang, main);
    main->client()->setEnabled(false);
    pics.take("form1-disabled" + lang, main);
    main->client()->setEnabled(true);

    // Text in every field and list, in the colours each one gives it.
    for (QComboBox* c : main->client()->findChildren<QComboBox*>())
        if (c->isEditable()) c->setEditText(QStringLiteral("12"));
    for (QLineEdit* e : main->client()->findChildren<QLineEdit*>())
        if (e->text().isEmpty()) e->setText(QStringLiteral("34"));
    pics.take("form1-typed" + lang, main);

    QComboBox* combo = main->client()->findChild<QComboBox*>();
    if (combo) {
        combo->addItem(QStringLiteral("9600"));
        combo->showPopup();
        pics.take("form1-popup" + lang, combo->view()->window());
        combo->hidePopup();
    }
    const auto menus = main->menuBar()->actions();
    if (!menus.isEmpty() && menus.first()->menu()) {
        QMenu* m = menus.first()->menu();
        m->popup(main->mapToGlobal(QPoint(0, 20)));
        pics.take("form1-menu" + lang, m);
        m->hide();
    }

    const std::pair<const char*, QWidget*> others[] = {
        {"form2", win.Form2.get()},
        {"serial", win.Serial_Form.get()},
        {"progress", win.Form_Progress.get()},
        {"about", win.AboutBox.get()},
        {"test", win.FormTest.get()},
    };
    for (const auto& [name, w] : others) {
        w->show();
        pics.take(name + lang, w);
        w->hide();
    }
    win.FormTest->show();
    shell.host().setColour(ctl::form_test::EditDis, Colour::Red);
    pics.take("test-red" + lang, win.FormTest.get());
    shell.host().setColour(ctl::form_test::EditDis, Colour::HotLight);
    pics.take("test-hotlight" + lang, win.FormTest.get());
    shell.host().setColour(ctl::form_test::EditDis, Colour::WindowText);
    pics.take("test-plain" + lang, win.FormTest.get());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        // As srdo sets it up: the Simplified face gives the Chinese glyphs.
        QFont f = QApplication::font();
        f.setFamilies({QFontInfo(f).family(), QStringLiteral("Noto Sans CJK SC")});
        QApplication::setFont(f);
    }
    const QStringList args = QApplication::arguments();
    Pictures pics{argAfter(args, "--save"), argAfter(args, "--compare")};
    if (pics.saveDir.isEmpty() || !QDir().mkpath(pics.saveDir)) {
        std::fprintf(stderr, "usage: window_look --save DIR [--compare DIR]\n");
        return 2;
    }
    takeAll(pics, true);
    takeAll(pics, false);
    if (!pics.compareDir.isEmpty()) std::printf("pictures changed: %d\n", pics.changed);
    return 0;
}
