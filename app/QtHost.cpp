#include "app/QtHost.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>

#include "app/WindowLook.h"
#include "app/presenters/LanguageTexts.h"

namespace srdo {

namespace {

QString qs(std::string_view t) {
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}
std::string ss(const QString& t) {
    return t.toStdString();
}

// Menus are reached through their action in the menu bar.
QAction* actionOf(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) return a;
    if (auto* m = qobject_cast<QMenu*>(o)) return m->menuAction();
    return nullptr;
}

constexpr char kColourProperty[] = "srdoColour";
constexpr char kEnabledProperty[] = "srdoEnabled";

// Length of the UTF-8 sequence a lead byte starts; 0 when it starts none.
int utf8Length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// The second byte's range narrows for some lead bytes (no overlongs, no surrogates).
bool secondByteFits(unsigned char lead, unsigned char c) {
    if ((c & 0xC0) != 0x80) return false;
    if (lead == 0xE0) return c >= 0xA0;
    if (lead == 0xED) return c <= 0x9F;
    if (lead == 0xF0) return c >= 0x90;
    if (lead == 0xF4) return c <= 0x8F;
    return true;
}

}  // namespace

QString qtText(Txt id, bool english) {
    return qs(text(id, english));
}

QString decodeReceived(std::string_view bytes, std::string& partial, bool& lastWasCr) {
    std::string buf = std::move(partial);
    partial.clear();
    buf.append(bytes);
    QString out;
    out.reserve(static_cast<qsizetype>(buf.size()));
    const std::size_t n = buf.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(buf[i]);
        if (b == '\r' || b == '\n') {
            if (b == '\r' || !lastWasCr) out += QChar(u'\n');
            lastWasCr = b == '\r';
            ++i;
            continue;
        }
        lastWasCr = false;
        if (b == 0) {  // a NUL would end the line in the view
            out += QChar(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        const int len = utf8Length(b);
        if (len == 0) {  // ASCII, or a byte that starts no sequence: its Latin-1 character
            out += QChar(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        std::size_t k = 1;
        bool valid = true;
        for (; k < static_cast<std::size_t>(len) && i + k < n; ++k) {
            const auto c = static_cast<unsigned char>(buf[i + k]);
            if (k == 1 ? !secondByteFits(b, c) : (c & 0xC0) != 0x80) {
                valid = false;
                break;
            }
        }
        if (!valid) {
            out += QChar(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        if (k < static_cast<std::size_t>(len)) {  // cut by the end of this piece
            partial = buf.substr(i);
            break;
        }
        char32_t cp = b & (0x7F >> len);
        for (int j = 1; j < len; ++j)
            cp = (cp << 6) |
                 (static_cast<unsigned char>(buf[i + static_cast<std::size_t>(j)]) & 0x3F);
        out += QString::fromUcs4(&cp, 1);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

QtHost::QtHost(Windows& windows, bool english) : windows_(windows), english_(english) {
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        const auto id = static_cast<TimerId>(i);
        auto* t = new QTimer(this);
        t->setTimerType(Qt::PreciseTimer);
        t->setInterval(timerInterval(id));
        connect(t, &QTimer::timeout, this, [this, id] {
            if (onTick) onTick(id);
            // A refresh due before half of this timer's interval has passed is done in
            // this wake-up, with the tick's own repaint.
            if (memoRefresh_->isActive() && memoRefresh_->remainingTime() < timerInterval(id) / 2)
                flushMemos();
        });
        timers_[i] = t;
    }
    memoRefresh_ = new QTimer(this);
    memoRefresh_->setSingleShot(true);
    memoRefresh_->setInterval(kMemoRefreshMs);
    memoRefresh_->setTimerType(Qt::PreciseTimer);
    connect(memoRefresh_, &QTimer::timeout, this, [this] { flushMemos(); });
}

QObject* QtHost::find(Control c) const {
    if (auto it = found_.find(c); it != found_.end() && it->second) return it->second;
    QWidget* win = windows_.window(c.win);
    QObject* o = nullptr;
    if (!win)
        o = nullptr;
    else if (c.name.empty())
        o = win;
    else if (c.part >= 0)
        o = win->findChild<QObject*>(qs(c.name) + QStringLiteral("_%1").arg(c.part));
    else
        o = win->findChild<QObject*>(qs(c.name));
    if (!o) qWarning("srdo: no control %s (part %d)", std::string(c.name).c_str(), c.part);
    found_[c] = o;
    return o;
}

void QtHost::setTimer(TimerId id, bool on) {
    const auto i = static_cast<std::size_t>(id);
    QTimer* t = timers_.at(i);
    // Switching on a running (or resting) timer leaves its rhythm alone.
    if (on && !t->isActive() && !resting_.at(i)) {
        t->start();
    } else if (!on) {
        resting_.at(i) = false;
        t->stop();
    }
}

bool QtHost::timerOn(TimerId id) const {
    const auto i = static_cast<std::size_t>(id);
    return timers_.at(i)->isActive() || resting_.at(i);
}

void QtHost::restTimer(TimerId id) {
    const auto i = static_cast<std::size_t>(id);
    if (!timers_.at(i)->isActive()) return;
    timers_.at(i)->stop();
    resting_.at(i) = true;
}

void QtHost::wakeTimer(TimerId id) {
    const auto i = static_cast<std::size_t>(id);
    if (!resting_.at(i)) return;
    resting_.at(i) = false;
    timers_.at(i)->start();
}

std::string QtHost::text(Control c) const {
    QObject* o = find(c);
    if (!o) return {};
    if (c.part == kHintPart) {
        if (QAction* a = actionOf(o)) return ss(a->toolTip());
        if (auto* w = qobject_cast<QWidget*>(o)) return ss(w->toolTip());
        return {};
    }
    if (c.name.empty()) return ss(static_cast<QWidget*>(o)->windowTitle());
    if (auto* m = qobject_cast<QMenu*>(o)) return ss(m->title());
    if (auto* a = qobject_cast<QAction*>(o)) return ss(a->text());
    if (auto* cb = qobject_cast<QComboBox*>(o)) return ss(cb->currentText());
    if (auto* e = qobject_cast<QLineEdit*>(o)) return ss(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(o)) {
        flushMemo(c);
        return ss(m->toPlainText().replace(u'\n', QStringLiteral("\r\n")));
    }
    if (auto* g = qobject_cast<QGroupBox*>(o)) return ss(g->title());
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return ss(b->text());
    if (auto* l = qobject_cast<QLabel*>(o)) return ss(l->text());
    return {};
}

void QtHost::setText(Control c, std::string_view t) {
    QObject* o = find(c);
    if (!o) return;
    const QString q = qs(t);
    if (c.part == kHintPart) {
        // Takes effect at the next hover.
        if (QAction* a = actionOf(o)) {
            a->setToolTip(q);
            a->setStatusTip(q);
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            w->setToolTip(q);
        }
        return;
    }
    if (c.name.empty()) {
        static_cast<QWidget*>(o)->setWindowTitle(q);
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        m->setTitle(q);
    } else if (auto* a = qobject_cast<QAction*>(o)) {
        a->setText(q);
    } else if (auto* cb = qobject_cast<QComboBox*>(o)) {
        cb->setCurrentText(q);
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
        e->setText(q);
        e->setCursorPosition(0);  // a narrow field shows the text's beginning
    } else if (auto* pm = qobject_cast<QPlainTextEdit*>(o)) {
        QString plain = q;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        // setPlainText switches the edit history back on; a memo fed from code keeps none.
        const bool history = pm->isUndoRedoEnabled();
        pm->setPlainText(plain);
        pm->setUndoRedoEnabled(history);
        feeds_.erase(c);
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        g->setTitle(q);
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        b->setText(q);
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        // While a stream is coming (the memo's refresh is pending) a status panel takes its
        // new text at once but is painted with the refresh, not at every poll.
        if (memoRefresh_->isActive() && c.win == Win::Form1 &&
            c.name == ctl::form1::StatusPanel(0).name && l->updatesEnabled()) {
            l->setUpdatesEnabled(false);
            heldPanels_.emplace_back(l);
        }
        l->setText(q);
        if (l->property("autoSize").toBool()) l->adjustSize();  // sized to its text
        // A panel of the window's own status bar (the capture file) shows only with text.
        if (auto* bar = qobject_cast<QStatusBar*>(l->parentWidget())) bar->setVisible(!q.isEmpty());
    }
}

int QtHost::index(Control c) const {
    auto* cb = qobject_cast<QComboBox*>(find(c));
    if (!cb) return -1;
    if (!cb->isEditable()) return cb->currentIndex();
    // An editable list's value is what its field shows: typing changes the text but not
    // the current row, so the row is the one whose text the field holds, or none.
    const QString shown = cb->currentText();
    if (cb->currentIndex() >= 0 && cb->itemText(cb->currentIndex()) == shown)
        return cb->currentIndex();
    return cb->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void QtHost::setIndex(Control c, int row) {
    auto* cb = qobject_cast<QComboBox*>(find(c));
    if (!cb) return;
    cb->setCurrentIndex(row >= 0 && row < cb->count() ? row : -1);
    if (row < 0 || row >= cb->count()) cb->setCurrentText(QString());
}

void QtHost::setItems(Control c, const std::vector<std::string>& items) {
    auto* cb = qobject_cast<QComboBox*>(find(c));
    if (!cb) return;
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& s : items) list << qs(s);
    cb->clear();
    cb->addItems(list);
    // New rows come without a selection.
    cb->setCurrentIndex(-1);
    cb->setCurrentText(QString());
}

std::vector<std::string> QtHost::items(Control c) const {
    std::vector<std::string> out;
    if (auto* cb = qobject_cast<QComboBox*>(find(c)))
        for (int i = 0; i < cb->count(); ++i) out.push_back(ss(cb->itemText(i)));
    return out;
}

bool QtHost::checked(Control c) const {
    QObject* o = find(c);
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->isChecked();
    if (QAction* a = actionOf(o)) return a->isChecked();
    return false;
}

void QtHost::setChecked(Control c, bool on) {
    // The click handlers are connected to toggled, which fires only on a change.
    QObject* o = find(c);
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setChecked(on);
    else if (QAction* a = actionOf(o))
        a->setChecked(on);
}

bool QtHost::enabled(Control c) const {
    QObject* o = find(c);
    // A hidden action reports itself disabled; its own state is the one asked for.
    // (No state set yet: the layouts hide no disabled action.)
    if (QAction* a = actionOf(o)) {
        if (a->isVisible()) return a->isEnabled();
        const QVariant own = o->property(kEnabledProperty);
        return !own.isValid() || own.toBool();
    }
    if (auto* w = qobject_cast<QWidget*>(o)) return w->isEnabled();
    return false;
}

void QtHost::setEnabled(Control c, bool on) {
    QObject* o = find(c);
    if (QAction* a = actionOf(o)) {
        a->setEnabled(on);
        o->setProperty(kEnabledProperty, on);
    } else if (auto* w = qobject_cast<QWidget*>(o))
        w->setEnabled(on);
}

bool QtHost::visible(Control c) const {
    if (c.name.empty()) return windowVisible(c.win);
    QObject* o = find(c);
    if (QAction* a = actionOf(o)) return a->isVisible();
    if (auto* w = qobject_cast<QWidget*>(o)) return !w->isHidden();
    return false;
}

void QtHost::setVisible(Control c, bool on) {
    if (c.name.empty()) {
        on ? showWindow(c.win) : hideWindow(c.win);
        return;
    }
    QObject* o = find(c);
    if (QAction* a = actionOf(o))
        a->setVisible(on);
    else if (auto* w = qobject_cast<QWidget*>(o))
        w->setVisible(on);
}

bool QtHost::lowered(Control c) const {
    auto* f = qobject_cast<QFrame*>(find(c));
    return f && f->frameShadow() == QFrame::Sunken;
}

void QtHost::setLowered(Control c, bool on) {
    if (auto* f = qobject_cast<QFrame*>(find(c)))
        f->setFrameShadow(on ? QFrame::Sunken : QFrame::Raised);
}

Colour QtHost::colour(Control c) const {
    QObject* o = find(c);
    return o ? static_cast<Colour>(o->property(kColourProperty).toInt()) : Colour::WindowText;
}

void QtHost::setColour(Control c, Colour col) {
    auto* w = qobject_cast<QWidget*>(find(c));
    if (!w) return;
    w->setProperty(kColourProperty, static_cast<int>(col));
    switch (col) {
        case Colour::WindowText:
            clearTextColour(w);
            break;
        case Colour::Red:
            setTextColour(w, QColor(0xff, 0x00, 0x00));
            break;
        case Colour::HotLight:
            setTextColour(w, QColor(0x00, 0x66, 0xcc));
            break;
    }
}

void QtHost::setMaximum(Control c, int max) {
    if (auto* p = qobject_cast<QProgressBar*>(find(c))) p->setMaximum(max);
}
int QtHost::maximum(Control c) const {
    auto* p = qobject_cast<QProgressBar*>(find(c));
    return p ? p->maximum() : 0;
}
void QtHost::setPosition(Control c, int pos) {
    if (auto* p = qobject_cast<QProgressBar*>(find(c))) p->setValue(pos);
}
int QtHost::position(Control c) const {
    auto* p = qobject_cast<QProgressBar*>(find(c));
    return p ? p->value() : 0;
}

std::vector<std::string> QtHost::lines(Control memo) const {
    std::vector<std::string> out;
    auto* m = qobject_cast<QPlainTextEdit*>(find(memo));
    if (!m) return out;
    flushMemo(memo);
    for (QTextBlock b = m->document()->begin(); b.isValid(); b = b.next())
        out.push_back(ss(b.text()));
    // A final break opens no line of its own.
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

void QtHost::appendText(Control memo, std::string_view t) {
    if (!qobject_cast<QPlainTextEdit*>(find(memo))) return;
    MemoFeed& feed = feeds_[memo];
    const QString add = decodeReceived(t, feed.partial, feed.lastWasCr);
    feed.waiting += add;
    feed.waitingBreaks += static_cast<int>(add.count(u'\n'));
    if (!memoRefresh_->isActive()) memoRefresh_->start();
}

int QtHost::lineCount(Control memo) const {
    auto* m = qobject_cast<QPlainTextEdit*>(find(memo));
    if (!m) return 0;
    // Counted as if the waiting text and trimming were in the document already.
    const QTextDocument* d = m->document();
    int breaks = d->blockCount() - 1;
    bool endsOpen = d->lastBlock().length() > 1;  // the length counts the block's break
    if (auto it = feeds_.find(memo); it != feeds_.end()) {
        const MemoFeed& feed = it->second;
        breaks += feed.waitingBreaks - feed.linesToRemove;
        if (!feed.waiting.isEmpty()) endsOpen = feed.waiting.back() != u'\n';
    }
    return breaks + (endsOpen ? 1 : 0);
}

void QtHost::removeFirstLines(Control memo, int n) {
    auto* m = qobject_cast<QPlainTextEdit*>(find(memo));
    if (!m || n <= 0) return;
    MemoFeed& feed = feeds_[memo];
    // Whole lines the document holds and keeps so far go at the next refresh.
    if (n <= m->document()->blockCount() - 1 - feed.linesToRemove) {
        feed.linesToRemove += n;
        if (!memoRefresh_->isActive()) memoRefresh_->start();
        return;
    }
    flushMemo(memo);
    QTextCursor cur(m->document());
    cur.beginEditBlock();
    if (!cur.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, n))
        cur.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cur.removeSelectedText();
    cur.endEditBlock();
}

void QtHost::flushMemos() {
    memoRefresh_->stop();
    for (auto& [memo, feed] : feeds_) flushMemo(memo);
    for (const QPointer<QLabel>& panel : heldPanels_)
        if (panel) panel->setUpdatesEnabled(true);  // repaints it
    heldPanels_.clear();
}

void QtHost::flushMemo(Control memo) const {
    auto it = feeds_.find(memo);
    if (it == feeds_.end() || (it->second.waiting.isEmpty() && it->second.linesToRemove == 0))
        return;
    auto* m = qobject_cast<QPlainTextEdit*>(find(memo));
    if (!m) return;
    MemoFeed& feed = it->second;
    // Edit blocks: the cursor works out no screen position for each step.
    QTextCursor cur(m->document());
    if (feed.linesToRemove > 0) {
        cur.beginEditBlock();
        cur.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, feed.linesToRemove);
        cur.removeSelectedText();
        cur.endEditBlock();
        feed.linesToRemove = 0;
    }
    if (!feed.waiting.isEmpty()) {
        cur.beginEditBlock();
        cur.movePosition(QTextCursor::End);
        cur.insertText(feed.waiting);
        cur.endEditBlock();
        feed.waiting.clear();
        feed.waitingBreaks = 0;
    }
    // The end stays in view.
    QScrollBar* bar = m->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void QtHost::showWindow(Win w) {
    QWidget* win = windows_.window(w);
    if (!win) return;
    if (win->isVisible()) {
        // Showing a shown window keeps it up; the port dialog comes to the front.
        if (w == Win::Serial_Form) {
            win->raise();
            win->activateWindow();
        }
        return;
    }
    if (w == Win::AboutBox)
        centreOver(win, nullptr);  // centred on the screen
    else if (w != Win::Form1 && w != Win::Form2)
        centreOver(win, windows_.Form1.get());
    win->show();
    win->raise();
    win->activateWindow();
}

void QtHost::hideWindow(Win w) {
    if (QWidget* win = windows_.window(w)) win->hide();
}

bool QtHost::windowVisible(Win w) const {
    QWidget* win = windows_.window(w);
    return win && win->isVisible();
}

void QtHost::fitWindow(Win w) {
    if (w == Win::Form1)
        windows_.Form1->fitToControls();
    else if (QWidget* win = windows_.window(w))
        win->adjustSize();
}

namespace {
void fitTitle(QMessageBox& box) {
    // Room for the title bar's icon and buttons beside the title (a window manager draws
    // about four of them), so that a box of a few words shows its whole title.
    constexpr int kTitleBarButtons = 110;
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);  // as title bars commonly draw it
    const int need = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    // Only a text narrower than that: a minimum below the text's own width would cut it.
    if (need > label->fontMetrics().horizontalAdvance(label->text())) label->setMinimumWidth(need);
}
}  // namespace

MsgResult QtHost::message(Msg id, std::string_view arg) {
    return messageWithDetail(id, arg, {});
}

MsgResult QtHost::messageWithDetail(Msg id, std::string_view arg,
                                    const std::vector<std::string>& detail) {
    const MessageForm form = messageForm(id, english_);
    const bool dialog = form.show == Show::Dialog;
    // The dialog belongs to the window in use and carries the program's title; the
    // system box has no owner, no icon and a caption of its own.
    QMessageBox box(dialog ? QApplication::activeWindow() : nullptr);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(dialog ? QCoreApplication::applicationName() : qs(form.caption));
    box.setText(qs(messageText(id, english_, arg)));
    // The message's own text stays as it is; the detail goes in smaller print under it.
    QStringList lines;
    for (const std::string& line : detail) lines << qs(line);
    if (!lines.isEmpty()) box.setInformativeText(lines.join('\n'));
    box.setWindowModality(Qt::ApplicationModal);
    fitTitle(box);
    // Ctrl+C copies what the box says, the lines under it included, for a report or a
    // search; the box itself offers that on one platform only.
    const QShortcut copy(QKeySequence::Copy, &box, [&box] {
        QString said = box.text();
        if (!box.informativeText().isEmpty()) said += '\n' + box.informativeText();
        QApplication::clipboard()->setText(said);
    });
    if (form.buttons == Buttons::RetryCancel) {
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Retry);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    // A nested event loop: the timers go on ticking while the box is up.
    const int r = box.exec();
    if (form.buttons == Buttons::RetryCancel)
        return r == QMessageBox::Retry ? MsgResult::Retry : MsgResult::Cancel;
    return MsgResult::Ok;
}

void QtHost::after(int ms, std::function<void()> fn) {
    QTimer::singleShot(std::max(ms, 0), Qt::PreciseTimer, this, std::move(fn));
}

}  // namespace srdo
