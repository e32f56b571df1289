// SPDX-License-Identifier: MIT
#include "OrderForm.h"

#include "ui_OrderForm.h"

#include <component/Digbox.h>
#include <runtime/numbertext.h>

#include <QtCore/QLocale>
#include <QtWidgets/QPushButton>

OrderForm::OrderForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::OrderForm>())
{
    ui->setupUi(this);
    // The fields read and write numbers with the user's decimal separator.
    SetDecimalSeparator(DecimalSeparatorFromSetting(QLocale().decimalPoint().toStdString()));
    for (TDigbox* field : {quantity(), price()}) {
        connect(field, &TEdit::Changed, this, &OrderForm::updateOk);
        // A quantity that cannot be read (1E20) ends its change before Changed, in the warning.
        connect(field, &TDigbox::GranErrorChanged, this, &OrderForm::updateOk);
    }
    updateOk();
}

OrderForm::~OrderForm() = default;

TDigbox* OrderForm::quantity() const
{
    return ui->quantity;
}

TDigbox* OrderForm::price() const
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
    const auto inRange = [](const TDigbox* field) {
        const Variant value = field->currentNumb();
        return !value.isEmpty() && InGran(VarToFloat(value), field->HGran(), field->VGran());
    };
    return inRange(quantity()) && inRange(price());
}

void OrderForm::updateOk()
{
    okButton()->setEnabled(isComplete());
}
