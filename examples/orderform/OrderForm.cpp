// SPDX-License-Identifier: MIT
#include "OrderForm.h"

#include "ui_OrderForm.h"

#include <Digbox/component/Digbox.h>

#include <QtWidgets/QPushButton>

#include <cmath>

OrderForm::OrderForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::OrderForm>())
{
    ui->setupUi(this);
    // The price is typed with the user's decimal separator: the form sets its LocaleSeparator.
    for (Digbox::TDigbox* field : {quantity(), price()}) {
        connect(field, &Digbox::TDigbox::valueChanged, this, &OrderForm::updateOk);
        connect(field, &Digbox::TDigbox::GranErrorChanged, this, &OrderForm::updateOk);
    }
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
    // The numbers are looked at, not read: a read would repair a number still being typed. A
    // number that cannot be read at all (1E20 as a quantity) is NaN, no number.
    const auto inRange = [](const Digbox::TDigbox* field) {
        const double value = field->value();
        return !std::isnan(value) && Digbox::InGran(value, field->HGran(), field->VGran());
    };
    return inRange(quantity()) && inRange(price());
}

void OrderForm::updateOk()
{
    okButton()->setEnabled(isComplete());
}
