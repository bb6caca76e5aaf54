// The window classes, each built from its layout in ui/, and the six windows that
// exist for the whole run. Behaviour lives elsewhere (the Station's classes and the
// Shell): these only add what a window itself does (fit to its controls, refuse to be
// closed, hide on OK).
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "app/presenters/Control.h"

namespace Ui {
class Form1;
class Form2;
class Serial_Form;
class Form_Progress;
class AboutBox;
class FormTest;
class Logo_Form;
}  // namespace Ui

namespace srdo {

// Form1: the main window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;
    Ui::Form1& ui() { return *ui_; }

    // The window as laid out: its client area encloses exactly the visible controls
    // (grows when Panel2 shows), as far as the screen has room; on a smaller screen the
    // client area scrolls. The window stays whole on its screen.
    void fitToControls();
    // The controls' area as laid out, without what an enlarged window gives the memos.
    QSize layoutSize() const;
    // The window made larger than laid out: the receive and send memos (and the
    // frames around them) take the room; dx, dy at least 0.
    void stretchClient(int dx, int dy);
    QSize clientStretch() const { return stretch_; }
    // The scrolled area that holds the controls.
    QWidget* client() const { return client_; }
    // Called when the user closes the window (title bar, system menu, Alt+F4); when
    // unset the window closes as usual.
    std::function<void()> onClose;

    void FormCreate();
    // A check box narrower than its caption widens into the free room on its right.
    void giveCaptionsRoom();
    // Discards every typed character: the model field is written only by the codec.
    static bool EditModelVerKeyPress(QEvent* e);
    // Ctrl+Tab in the send memo types a tab (Tab itself moves the focus on).
    bool Memo_TrttKeyPress(QEvent* e);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::unique_ptr<Ui::Form1> ui_;
    QWidget* client_ = nullptr;  // the layout's central widget, inside a scroll area
    QSize stretch_{0, 0};
    QSize fitted_;        // layoutSize() at the last fit
    QSize fittedWindow_;  // the window's size the last fit gave it
};

// Form2: the language chooser; created at start, never shown.
class LanguageWindow : public QWidget {
    Q_OBJECT
public:
    LanguageWindow();
    ~LanguageWindow() override;
    void BitBtn1Click() {}

private:
    std::unique_ptr<Ui::Form2> ui_;
};

// Serial_Form: the port settings dialog, shown without blocking. Enter presses OK.
class SerialWindow : public QDialog {
    Q_OBJECT
public:
    SerialWindow();
    ~SerialWindow() override;

    // The port list as wide as its longest row ("COM2  /dev/ttyUSB0  FT232R USB UART
    // A50285BI"), and the window with it; never narrower than the layout. Runs whenever
    // the rows change.
    void fitPortRows();

private:
    std::unique_ptr<Ui::Serial_Form> ui_;
    QSize layoutSize_;         // the window as laid out
    int layoutListWidth_ = 0;  // Comb_ComNo as laid out
    int layoutBoxWidth_ = 0;   // GroupBox1 as laid out
};

// Form_Progress: no close box, and the user cannot close it.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    ProgressWindow();
    ~ProgressWindow() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    std::unique_ptr<Ui::Form_Progress> ui_;
};

// AboutBox: modeless; OK, Enter, Escape and the close box hide it.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow();
    ~AboutWindow() override;
    void OKButtonClick() { hide(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<Ui::AboutBox> ui_;
};

// FormTest: the register test window; closing hides it.
class TestWindow : public QWidget {
    Q_OBJECT
public:
    TestWindow();
    ~TestWindow() override;

private:
    std::unique_ptr<Ui::FormTest> ui_;
};

// Logo_Form: the class and its layout exist; no instance is ever created.
class LogoWindow : public QWidget {
    Q_OBJECT
public:
    LogoWindow();
    ~LogoWindow() override;

private:
    std::unique_ptr<Ui::Logo_Form> ui_;
};

// The six windows, created hidden in this order: Form1 (the main window), Form2,
// Serial_Form, Form_Progress, AboutBox, FormTest.
class Windows {
public:
    Windows();
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    QWidget* window(Win w) const;
    // The windows in the order they were created.
    const std::array<QWidget*, 6>& creationOrder() const { return order_; }

    std::unique_ptr<MainWindow> Form1;
    std::unique_ptr<LanguageWindow> Form2;
    std::unique_ptr<SerialWindow> Serial_Form;
    std::unique_ptr<ProgressWindow> Form_Progress;
    std::unique_ptr<AboutWindow> AboutBox;
    std::unique_ptr<TestWindow> FormTest;

private:
    std::array<QWidget*, 6> order_{};
};

// Centre window w over the main window, or over its screen when centre is null.
void centreOver(QWidget* w, const QWidget* centre);
// Place window w at `at`, moved as little as needed to lie whole within the available
// area of the screen there (or the nearest one: a monitor that is gone); a window larger
// than that area keeps its top left corner on it.
void placeOnScreen(QWidget* w, QPoint at);

}  // namespace srdo
