#include "app/Windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <algorithm>

#include "app/SvgIcon.h"
#include "app/WindowLook.h"
#include "ui_AboutBox.h"
#include "ui_Form1.h"
#include "ui_Form2.h"
#include "ui_FormTest.h"
#include "ui_Form_Progress.h"
#include "ui_Logo_Form.h"
#include "ui_Serial_Form.h"

// The icons and pictures of the layouts, compiled into this library.
static void initLayoutResources() {
    Q_INIT_RESOURCE(icons);
}

namespace srdo {

namespace {
// Windows with a fixed border keep the client size of their layout.
template <class W>
void fixSize(W* w) {
    w->setFixedSize(w->size());
}
}  // namespace

void placeOnScreen(QWidget* w, QPoint at) {
    // at is where the window's frame begins (pos()); the frame the window manager adds
    // counts as far as it is known yet.
    const QRect want(at, w->frameGeometry().size());
    const QScreen* s = QGuiApplication::screenAt(want.center());
    if (!s) s = QGuiApplication::screenAt(at);
    if (!s) {
        // Off every screen: the nearest one.
        int best = -1;
        for (const QScreen* c : QGuiApplication::screens()) {
            const QRect g = c->geometry();
            const QPoint p(std::clamp(want.center().x(), g.left(), g.right()),
                           std::clamp(want.center().y(), g.top(), g.bottom()));
            const int d = (p - want.center()).manhattanLength();
            if (best < 0 || d < best) {
                best = d;
                s = c;
            }
        }
    }
    if (!s) {
        w->move(at);
        return;
    }
    const QRect area = s->availableGeometry();
    QPoint top = want.topLeft();
    top.setX(std::max(area.left(), std::min(top.x(), area.right() + 1 - want.width())));
    top.setY(std::max(area.top(), std::min(top.y(), area.bottom() + 1 - want.height())));
    w->move(top);
}

void centreOver(QWidget* w, const QWidget* centre) {
    QRect area;
    if (centre && centre->isVisible())
        area = centre->frameGeometry();
    else if (const QScreen* s = w->screen())
        area = s->availableGeometry();
    if (!area.isValid()) return;
    QRect r = w->frameGeometry();
    r.moveCenter(area.center());
    w->move(r.topLeft());
}

// ---------------------------------------------------------------- Form1

MainWindow::MainWindow() : ui_(std::make_unique<Ui::Form1>()) {
    applyWindowFont(this);
    ui_->setupUi(this);
    takeIcons(this);
    // The controls keep their places; the window may be smaller than they need (a large
    // scale on a small screen: the area scrolls) or larger (the memos grow).
    // Moved there, the controls are without a window for a moment: given the window's
    // font as their own first, they keep it, and none lays out its text again.
    centralWidget()->setFont(font());
    client_ = takeCentralWidget();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ClientArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(client_);
    setCentralWidget(scroll);
    applyLook(this, Look::Form1);
    client_->installEventFilter(this);
    // The layout's place on the screen; its size follows the controls.
    move(270, 124);
    ui_->EditModelVer->installEventFilter(this);
    // Tab and Shift+Tab move on, as in every text area of a form; Ctrl+Tab types a tab.
    ui_->Memo_Trtt->setTabChangesFocus(true);
    ui_->Memo_Trtt->installEventFilter(this);
    // The receive memo is fed for as long as a port is open: an edit history would keep
    // every byte ever shown (the layout's own text setting switched it back on).
    ui_->Memo_Rec->setUndoRedoEnabled(false);
    // Its scroll bar changes with every refresh of a stream; it paints all of its area, so
    // the group box under it need not be painted again each time.
    ui_->Memo_Rec->verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The menu bar's height depends on its texts' font (Chinese is taller): the window
    // follows it.
    menuBar()->installEventFilter(this);
    giveCaptionsRoom();
    fitToControls();
    FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::FormCreate() {
    ui_->EditID->setText(QString());
    // Hidden here; starting the message loop shows the main window anyway.
    hide();
    setVisible(false);
}

QSize MainWindow::layoutSize() const {
    // childrenRect leaves hidden controls out; the stretch reaches the right and lower
    // edges (the toolbar, the data group, the status row and the test strip).
    const QRect used = client_->childrenRect();
    return QSize(used.right() + 1, used.bottom() + 1) - stretch_;
}

void MainWindow::stretchClient(int dx, int dy) {
    dx = std::max(0, dx);
    dy = std::max(0, dy);
    // The height is shared as the memos' laid-out heights are (229 and 97).
    auto receiveShare = [](int h) { return h * 229 / (229 + 97); };
    const int ddx = dx - stretch_.width();
    const int ddy = dy - stretch_.height();
    const int ddRec = receiveShare(dy) - receiveShare(stretch_.height());
    if (ddx == 0 && ddy == 0) return;
    stretch_ = QSize(dx, dy);
    auto grow = [](QWidget* w, int wdx, int hdy) {
        w->resize(w->width() + wdx, w->height() + hdy);
    };
    auto down = [](QWidget* w, int by) { w->move(w->x(), w->y() + by); };
    Ui::Form1& u = *ui_;
    grow(u.Panel1, ddx, 0);
    grow(u.GroupBox2, ddx, ddy);
    grow(u.Memo_Rec, ddx, ddRec);
    for (QWidget* w : {static_cast<QWidget*>(u.Panel9), static_cast<QWidget*>(u.Button_ManulTrtt),
                       static_cast<QWidget*>(u.Button_ClrTrttMemo)})
        down(w, ddRec);
    down(u.Memo_Trtt, ddRec);
    grow(u.Memo_Trtt, ddx, ddy - ddRec);
    for (QWidget* w :
         {static_cast<QWidget*>(u.Check_AutoTrtt), static_cast<QWidget*>(u.Label9),
          static_cast<QWidget*>(u.Edit_TrttPerio), static_cast<QWidget*>(u.Label10),
          static_cast<QWidget*>(u.Check_TrttHex), static_cast<QWidget*>(u.LabelPeriodNote)})
        down(w, ddy);
    down(u.StatusBar1, ddy);
    grow(u.StatusBar1, ddx, 0);
    for (QWidget* w : {static_cast<QWidget*>(u.Panel10), static_cast<QWidget*>(u.Panel11)})
        w->move(w->x() + ddx, w->y() + ddy);
    down(u.Panel2, ddy);
    grow(u.Panel2, ddx, 0);
}

void MainWindow::fitToControls() {
    const QSize laid = layoutSize();
    // What became visible since the last fit (the test strip) is added to a window the
    // user made larger; otherwise the window is as laid out.
    const QSize grown = fitted_.isValid() ? laid - fitted_ : QSize(0, 0);
    fitted_ = laid;
    client_->setMinimumSize(laid);
    // Before the menu bar is laid out its size hint may fall short of the height it
    // takes on the screen; once it has a height, that one counts.
    const QWidget* bar = menuWidget();
    int barHeight = bar ? bar->sizeHint().height() : 0;
    if (bar && bar->isVisible() && bar->height() > 0) barHeight = bar->height();
    // Once laid out, what the window holds above and below the client area counts.
    const QWidget* area = centralWidget();
    if (isVisible() && area->height() > 0) barHeight = height() - area->height();
    QSize want = laid + QSize(0, barHeight);
    // A size the user gave the window is kept (with what became visible added); one that
    // only the last fit gave it is fitted again (the menu bar took another height).
    const bool userSized = isVisible() && fittedWindow_.isValid() && size() != fittedWindow_;
    if (userSized && stretch_ != QSize(0, 0)) want = want.expandedTo(size() + grown);
    // No larger than the screen: the client area scrolls instead.
    if (const QScreen* s = screen()) {
        const QRect frame = frameGeometry();
        const QSize decoration = frame.size() - geometry().size();
        want = want.boundedTo(s->availableGeometry().size() - decoration);
    }
    auto layOut = [this](QSize size) {
        resize(size);
        if (QLayout* l = layout()) {
            l->invalidate();
            l->activate();
        }
    };
    layOut(want);
    // The menu bar may take another height once laid out (an item shown): once more,
    // with the height it took.
    if (const int off = area->height() - (want.height() - barHeight); off != 0)
        layOut(want - QSize(0, off));
    fittedWindow_ = size();
    placeOnScreen(this, pos());
}

void MainWindow::giveCaptionsRoom() {
    ensurePolished();
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        box->ensurePolished();
        const int need = box->sizeHint().width();
        if (need <= box->width()) continue;
        const QRect at = box->geometry();
        int limit = box->parentWidget()->width();
        for (QObject* o : box->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(o);
            if (!other || other == box || other->isWindow()) continue;
            const QRect r = other->geometry();
            const bool sameRow = r.top() <= at.bottom() && r.bottom() >= at.top();
            if (sameRow && r.left() > at.left() + at.width() / 2) limit = std::min(limit, r.left());
        }
        box->resize(std::max(at.width(), std::min(need, limit - at.left())), at.height());
    }
}

void MainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    fitToControls();
}

bool MainWindow::EditModelVerKeyPress(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    return !static_cast<QKeyEvent*>(e)->text().isEmpty();
}

bool MainWindow::Memo_TrttKeyPress(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Tab || k->modifiers() != Qt::ControlModifier) return false;
    ui_->Memo_Trtt->insertPlainText(QStringLiteral("\t"));
    return true;
}

bool MainWindow::eventFilter(QObject* o, QEvent* e) {
    if (o == ui_->EditModelVer && EditModelVerKeyPress(e)) return true;
    if (o == client_ && e->type() == QEvent::Resize) {
        const QSize laid = layoutSize();
        stretchClient(client_->width() - laid.width(), client_->height() - laid.height());
    }
    if (o == ui_->Memo_Trtt && Memo_TrttKeyPress(e)) return true;
    if (o == menuWidget() && e->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(e)->oldSize().height() !=
            static_cast<QResizeEvent*>(e)->size().height())
        QMetaObject::invokeMethod(this, &MainWindow::fitToControls, Qt::QueuedConnection);
    return QMainWindow::eventFilter(o, e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (onClose) {
        // The exit sequence; it comes back only when the program goes on (a batch that
        // keeps running), and the window then stays.
        e->ignore();
        onClose();
    } else
        QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------- the others

LanguageWindow::LanguageWindow() : ui_(std::make_unique<Ui::Form2>()) {
    applyWindowFont(this);
    ui_->setupUi(this);
    takeIcons(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    applyLook(this, Look::Form2);
    move(531, 278);
    fixSize(this);
    connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}
LanguageWindow::~LanguageWindow() = default;

SerialWindow::SerialWindow() : ui_(std::make_unique<Ui::Serial_Form>()) {
    applyWindowFont(this);
    ui_->setupUi(this);
    takeIcons(this);
    applyLook(this, Look::Serial);
    setModal(false);
    fixSize(this);
    layoutSize_ = size();
    layoutListWidth_ = ui_->Comb_ComNo->width();
    layoutBoxWidth_ = ui_->GroupBox1->width();
    QAbstractItemModel* rows = ui_->Comb_ComNo->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &SerialWindow::fitPortRows);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &SerialWindow::fitPortRows);
    connect(rows, &QAbstractItemModel::modelReset, this, &SerialWindow::fitPortRows);
}

void SerialWindow::fitPortRows() {
    QComboBox* list = ui_->Comb_ComNo;
    const QFontMetrics fm(list->font());
    int text = 0;
    for (int i = 0; i < list->count(); ++i)
        text = std::max(text, fm.horizontalAdvance(list->itemText(i)));
    // Room for the frame and the drop-down arrow, as the style asks for them.
    QStyleOptionComboBox opt;
    opt.initFrom(list);
    const int need =
        list->style()
            ->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, fm.height()), list)
            .width();
    const int grow = std::max(0, need - layoutListWidth_);
    list->resize(layoutListWidth_ + grow, list->height());
    ui_->GroupBox1->resize(layoutBoxWidth_ + grow, ui_->GroupBox1->height());
    setFixedSize(layoutSize_.width() + grow, layoutSize_.height());
}
SerialWindow::~SerialWindow() = default;

ProgressWindow::ProgressWindow() : ui_(std::make_unique<Ui::Form_Progress>()) {
    applyWindowFont(this);
    ui_->setupUi(this);
    takeIcons(this);
    // A title bar without any button: no system menu, no minimise, maximise or close.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    applyLook(this, Look::Progress);
}
ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::closeEvent(QCloseEvent* e) {
    // Only the exchange engine closes it (by hiding).
    e->ignore();
}

AboutWindow::AboutWindow() : ui_(std::make_unique<Ui::AboutBox>()) {
    applyWindowFont(this);
    ui_->setupUi(this);
    takeIcons(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    applyLook(this, Look::About);
    setModal(false);
    fixSize(this);
    ui_->Label1->adjustSize();
    connect(ui_->OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}
AboutWindow::~AboutWindow() = default;

void AboutWindow::showEvent(QShowEvent* e) {
    // The photograph is drawn when the box is first shown, not at start: most runs never
    // show the box.
    QLabel* photo = ui_->ProgramIcon;
    if (photo->pixmap().isNull()) {
        photo->setPixmap(QPixmap(photo->property("deferredPixmap").toString()));
        // The version line is sized to its text here too: nothing writes it, and its font
        // is built only when it is first needed.
        ui_->Version->adjustSize();
    }
    QDialog::showEvent(e);
}

TestWindow::TestWindow() : ui_(std::make_unique<Ui::FormTest>()) {
    applyWindowFont(this);
    ui_->setupUi(this);
    takeIcons(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    applyLook(this, Look::Test);
    fixSize(this);
}
TestWindow::~TestWindow() = default;

LogoWindow::LogoWindow() : ui_(std::make_unique<Ui::Logo_Form>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    move(411, 245);
}
LogoWindow::~LogoWindow() = default;

// ---------------------------------------------------------------- the set

Windows::Windows() {
    initLayoutResources();
    Form1 = std::make_unique<MainWindow>();
    Form2 = std::make_unique<LanguageWindow>();
    Serial_Form = std::make_unique<SerialWindow>();
    Form_Progress = std::make_unique<ProgressWindow>();
    AboutBox = std::make_unique<AboutWindow>();
    FormTest = std::make_unique<TestWindow>();
    order_ = {Form1.get(),         Form2.get(),    Serial_Form.get(),
              Form_Progress.get(), AboutBox.get(), FormTest.get()};
}

Windows::~Windows() {
    // Secondary windows first, the main window last.
    FormTest.reset();
    AboutBox.reset();
    Form_Progress.reset();
    Serial_Form.reset();
    Form2.reset();
    Form1.reset();
}

QWidget* Windows::window(Win w) const {
    switch (w) {
        case Win::Form1:
            return Form1.get();
        case Win::Form2:
            return Form2.get();
        case Win::Serial_Form:
            return Serial_Form.get();
        case Win::Form_Progress:
            return Form_Progress.get();
        case Win::AboutBox:
            return AboutBox.get();
        case Win::FormTest:
            return FormTest.get();
    }
    return nullptr;
}

}  // namespace srdo
