// SPDX-License-Identifier: MIT
#pragma once

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class OrderForm;
}
class QPushButton;
namespace Digbox {
class TDigbox;
}

// An order: a whole quantity of at least 1 and at most 1000, which Up, Down and the wheel step,
// and a price from 0.01 to 100000. Both are typed as people type numbers: a "-" or an emptied
// field is left alone until the field is left.
// OK can be pressed only while both lie within their bounds; the field shows a number out of its
// bounds in its warning colour.
class OrderForm : public QDialog {
    Q_OBJECT

public:
    explicit OrderForm(QWidget* parent = nullptr);
    ~OrderForm() override;

    Digbox::TDigbox* quantity() const;
    Digbox::TDigbox* price() const;
    QPushButton* okButton() const;

    // Whether both numbers are acceptable: read as they stand and within their bounds.
    bool isComplete() const;

private:
    void updateOk();

    std::unique_ptr<Ui::OrderForm> ui;
};
