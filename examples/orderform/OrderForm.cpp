// SPDX-License-Identifier: MIT
#include "OrderForm.h"

#include "ui_OrderForm.h"

#include <Digbox/component/Digbox.h>

#include <QtWidgets/QPushButton>

OrderForm::OrderForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::OrderForm>())
{
    ui->setupUi(this);
    // The price is typed with the user's decimal separator: the form sets its LocaleSeparator.
    for (Digbox::TDigbox* field : {quantity(), price()})
        connect(field, &Digbox::TDigbox::acceptableNumberChanged, this, &OrderForm::updateOk);
    updateOk();
}

OrderForm::~OrderForm() = default;

Digbox::TDigbox* OrderForm::quantity() const
{
    return ui->quantity;
}

Digbox::TDigbox* OrderForm::price() const
{
    return ui->price;
}

QPushButton* OrderForm::okButton() const
{
    return ui->buttons->button(QDialogButtonBox::Ok);
}

bool OrderForm::isComplete() const
{
    // Asking changes nothing: a number still being typed is not repaired, only not acceptable.
    return quantity()->hasAcceptableNumber() && price()->hasAcceptableNumber();
}

void OrderForm::updateOk()
{
    okButton()->setEnabled(isComplete());
}
