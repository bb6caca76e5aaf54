#include "app/Windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>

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
    ui_->setupUi(this);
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

void MainWindow::fitToControls() {
    QWidget* client = centralWidget();
    // childrenRect leaves hidden controls out.
    const QRect used = client->childrenRect();
    client->setFixedSize(used.right() + 1, used.bottom() + 1);
    adjustSize();
    // Before the menu bar is laid out its size hint may fall short of the height it
    // takes on the screen; once it has a height, that one counts.
    const QWidget* bar = menuWidget();
    if (bar && bar->isVisible() && bar->height() > 0)
        resize(width(), bar->height() + client->height());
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
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    move(531, 278);
    fixSize(this);
    connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}
LanguageWindow::~LanguageWindow() = default;

SerialWindow::SerialWindow() : ui_(std::make_unique<Ui::Serial_Form>()) {
    ui_->setupUi(this);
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
    ui_->setupUi(this);
    // A title bar without any button: no system menu, no minimise, maximise or close.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}
ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::closeEvent(QCloseEvent* e) {
    // Only the exchange engine closes it (by hiding).
    e->ignore();
}

AboutWindow::AboutWindow() : ui_(std::make_unique<Ui::AboutBox>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    fixSize(this);
    ui_->Label1->adjustSize();
    ui_->Version->adjustSize();
    connect(ui_->OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}
AboutWindow::~AboutWindow() = default;

TestWindow::TestWindow() : ui_(std::make_unique<Ui::FormTest>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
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
