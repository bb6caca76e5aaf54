// The small modal window the port dialog's Button_NetPort opens: the serial server's
// host (a name, an IPv4 or an IPv6 address), its TCP port and the kind of port (RFC 2217
// or raw TCP). OK hands the choice to onOk, which checks it; the window stays up while
// onOk refuses it.
#pragma once

#include <QDialog>
#include <functional>

#include "app/presenters/PortDialogPresenter.h"

class QComboBox;
class QLineEdit;

namespace srdo {

class NetPortDialog : public QDialog {
    Q_OBJECT
public:
    NetPortDialog(QWidget* parent, bool english);

    NetPortChoice choice() const;
    // OK: true when the port is listed (the window closes).
    std::function<bool(const NetPortChoice&)> onOk;

private:
    QLineEdit* host_;
    QLineEdit* port_;
    QComboBox* kind_;
};

}  // namespace srdo
