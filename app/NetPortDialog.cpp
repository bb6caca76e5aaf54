/*
 * Asks for a network port's host, port number and kind. OK hands the entries, as typed, to the
 * onOk callback, which decides whether the dialog may close; Cancel rejects without calling it.
 */
#include "app/NetPortDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/QtHost.h"

namespace srdo {

NetPortDialog::NetPortDialog(QWidget* parent, bool english)
    : QDialog(parent),
      host_(new QLineEdit(this)),
      port_(new QLineEdit(this)),
      kind_(new QComboBox(this)) {
    auto q = [english](Txt id) { return qtText(id, english); };
    setObjectName(QStringLiteral("NetPortDialog"));
    setWindowTitle(q(Txt::NetAddTitle));
    setWindowModality(Qt::ApplicationModal);
    host_->setObjectName(QStringLiteral("Edit_NetHost"));
    host_->setPlaceholderText(QStringLiteral("radio-gw, 192.0.2.7, ::1"));
    host_->setMinimumWidth(180);
    port_->setObjectName(QStringLiteral("Edit_NetPort"));
    port_->setPlaceholderText(QStringLiteral("1..65535"));
    port_->setMaxLength(10);
    kind_->setObjectName(QStringLiteral("Comb_NetKind"));
    kind_->addItems({q(Txt::NetKindRfc2217), q(Txt::NetKindRaw)});
    auto* ok = new QPushButton(q(Txt::NetOk), this);
    ok->setObjectName(QStringLiteral("Button_NetOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(q(Txt::NetCancel), this);
    cancel->setObjectName(QStringLiteral("Button_NetCancel"));
    // Keeps Cancel from becoming the default button when it gets the focus, so Enter in a field
    // stays with OK.
    cancel->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(q(Txt::NetHostLabel), host_);
    form->addRow(q(Txt::NetPortLabel), port_);
    form->addRow(q(Txt::NetKindLabel), kind_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    // sizeHint() covers the rows only once the layouts are filled, so the size is fixed last.
    setFixedSize(sizeHint());

    connect(ok, &QPushButton::clicked, this, [this] {
        // When onOk gives false the dialog stays open with its entries, ready to be corrected.
        // Without a callback OK simply accepts.
        if (!onOk || onOk(choice())) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

NetPortChoice NetPortDialog::choice() const {
    // The port goes out as text, not checked against 1..65535 here. The kind is the index in the
    // order of addItems: 0 for RFC 2217, 1 for raw.
    return {host_->text().toStdString(), port_->text().toStdString(), kind_->currentIndex()};
}

}  // namespace srdo
