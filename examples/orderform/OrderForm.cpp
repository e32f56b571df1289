// SPDX-License-Identifier: MIT
#include "OrderForm.h"

#include "ui_OrderForm.h"

#include <Digbox/component/Digbox.h>
#include <Digbox/runtime/numbertext.h>

#include <QtCore/QLocale>
#include <QtWidgets/QPushButton>

OrderForm::OrderForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::OrderForm>())
{
    ui->setupUi(this);
    // The fields read and write numbers with the user's decimal separator.
    Digbox::SetDecimalSeparator(Digbox::DecimalSeparatorFromSetting(QLocale().decimalPoint().toStdString()));
    for (Digbox::TDigbox* field : {quantity(), price()}) {
        connect(field, &Digbox::TEdit::Changed, this, &OrderForm::updateOk);
        // A quantity that cannot be read (1E20) ends its change before Changed, in the warning.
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
    // number that cannot be read at all (1E20 as a quantity) is no number.
    const auto inRange = [](const Digbox::TDigbox* field) {
        const Digbox::Variant value = field->currentNumb();
        return !value.isEmpty() && Digbox::InGran(Digbox::VarToFloat(value), field->HGran(), field->VGran());
    };
    return inRange(quantity()) && inRange(price());
}

void OrderForm::updateOk()
{
    okButton()->setEnabled(isComplete());
}
