// SPDX-License-Identifier: MIT
#include "app/ColorDialog.h"

#include <Digbox/component/QtColor.h>

#include <QtWidgets/QColorDialog>

using namespace Digbox;

namespace {

// Asks for a colour through the hook when one is set and through Qt's dialog otherwise. Either way
// a cancel ends as an empty optional, and Color keeps its value.
TColorDialog::Hook& hook()
{
    static TColorDialog::Hook instance;
    return instance;
}

} // namespace

bool TColorDialog::Execute(QWidget* parent)
{
    std::optional<TColor> chosen;
    if (hook()) {
        chosen = hook()(Color);
    } else {
        // A cancelled dialog returns an invalid colour.
        const QColor picked = QColorDialog::getColor(ToQColor(Color, QPalette()), parent);
        if (picked.isValid())
            chosen = FromQColor(picked);
    }
    if (!chosen)
        return false;
    Color = *chosen;
    return true;
}

TColorDialog::Hook TColorDialog::SetHook(Hook newHook)
{
    return std::exchange(hook(), std::move(newHook));
}
