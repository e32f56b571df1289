// SPDX-License-Identifier: MIT
#pragma once

#include "app/Controls.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QDialog>

/// The About window: fifteen lines of text, no buttons; closed from its title bar.
class TfAbout : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TfAbout)

public:
    TfAbout();

    TLabel* Label1;

protected:
    void showEvent(QShowEvent* event) override;
};

/// The About window, created at start-up.
extern TfAbout* fAbout;
