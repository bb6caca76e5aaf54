// The host over the real windows: controls are found by window and objectName, the
// five timers are QTimers (precise), messages are modal QMessageBoxes during which the
// timers keep ticking.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/Windows.h"
#include "app/presenters/Host.h"

namespace srdo {

class QtHost : public QObject, public Host {
    Q_OBJECT
public:
    QtHost(Windows& windows, bool english);

    // Called on every tick of a running timer.
    std::function<void(TimerId)> onTick;

    // The widget, action or menu of a control; null when the window has none.
    QObject* find(Control c) const;

    // Host
    bool englishMode() const override { return english_; }
    void setTimer(TimerId id, bool on) override;
    bool timerOn(TimerId id) const override;
    // A timer that is on but need not tick for now (a quiet port is watched instead):
    // it stays on for every caller and ticks again, in its own rhythm, once woken.
    void restTimer(TimerId id);
    void wakeTimer(TimerId id);
    bool timerResting(TimerId id) const { return resting_.at(static_cast<std::size_t>(id)); }
    std::string text(Control c) const override;
    void setText(Control c, std::string_view t) override;
    int index(Control c) const override;
    void setIndex(Control c, int row) override;
    void setItems(Control c, const std::vector<std::string>& items) override;
    std::vector<std::string> items(Control c) const override;
    bool checked(Control c) const override;
    void setChecked(Control c, bool on) override;
    bool enabled(Control c) const override;
    void setEnabled(Control c, bool on) override;
    bool visible(Control c) const override;
    void setVisible(Control c, bool on) override;
    bool lowered(Control c) const override;
    void setLowered(Control c, bool on) override;
    Colour colour(Control c) const override;
    void setColour(Control c, Colour col) override;
    void setMaximum(Control c, int max) override;
    int maximum(Control c) const override;
    void setPosition(Control c, int pos) override;
    int position(Control c) const override;
    std::vector<std::string> lines(Control memo) const override;
    void appendText(Control memo, std::string_view t) override;
    int lineCount(Control memo) const override;
    void removeFirstLines(Control memo, int n) override;
    void showWindow(Win w) override;
    void hideWindow(Win w) override;
    bool windowVisible(Win w) const override;
    void fitWindow(Win w) override;
    MsgResult message(Msg id, std::string_view arg = {}) override;
    MsgResult messageWithDetail(Msg id, std::string_view arg,
                                const std::vector<std::string>& detail) override;
    void after(int ms, std::function<void()> fn) override;

    // Longest time appended text waits before the memo's document takes it. The receive
    // poll appends every 50 ms; each change of the document lays out its whole last line
    // and repaints the memo, so what arrives is put in at most once per refresh.
    static constexpr int kMemoRefreshMs = 100;
    // Put every memo's waiting text and trimming into its document and paint the status
    // panels set meanwhile, now (the refresh does it by itself; reads of a memo through
    // this host put its own text in first).
    void flushMemos();

private:
    // What a memo has been given but its document does not show yet: the start of a UTF-8
    // sequence cut by a poll, whether the last piece ended with CR (a following LF
    // belongs to it), the text waiting for the refresh with its line breaks, and how
    // many whole lines of the document are to go from its top.
    struct MemoFeed {
        std::string partial;
        bool lastWasCr = false;
        QString waiting;
        int waitingBreaks = 0;
        int linesToRemove = 0;
    };

    // Applies a memo's waiting trimming and text to its document.
    void flushMemo(Control memo) const;

    Windows& windows_;
    bool english_;
    std::array<QTimer*, static_cast<std::size_t>(TimerId::Count_)> timers_{};
    std::array<bool, static_cast<std::size_t>(TimerId::Count_)> resting_{};
    mutable std::map<Control, QPointer<QObject>> found_;
    // Reads flush, so the feeds change in const members too.
    mutable std::map<Control, MemoFeed> feeds_;
    QTimer* memoRefresh_ = nullptr;
    std::vector<QPointer<QLabel>> heldPanels_;  // painted at the next refresh
};

// Received bytes as display text: UTF-8 where valid, each invalid byte as its Latin-1
// character; CR LF, LF and CR each become one line break. tail carries a cut UTF-8
// sequence and a trailing CR over to the next call.
QString decodeReceived(std::string_view bytes, std::string& partial, bool& lastWasCr);

// A text of the table as a QString.
QString qtText(Txt id, bool english);

}  // namespace srdo
