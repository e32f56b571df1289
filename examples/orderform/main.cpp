// SPDX-License-Identifier: MIT
#include "OrderForm.h"

#include <QtWidgets/QApplication>

// Shows the order dialog modally; exits with 0 if accepted, otherwise 1.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    OrderForm form;
    return form.exec() == QDialog::Accepted ? 0 : 1;
}
