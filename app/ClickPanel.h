// A caption panel that can be clicked: a framed label whose bevel shows pressed
// (lowered) or released. The unmarked panels beside the status bar and the test
// strip's ERR TEST panel are clicked like buttons.
#pragma once

#include <QLabel>

namespace srdo {

class ClickPanel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool lowered READ lowered WRITE setLowered)

public:
    explicit ClickPanel(QWidget* parent = nullptr);

    bool lowered() const { return frameShadow() == QFrame::Sunken; }
    void setLowered(bool on) { setFrameShadow(on ? QFrame::Sunken : QFrame::Raised); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

}  // namespace srdo

// The layouts name the class without its namespace.
using srdo::ClickPanel;
