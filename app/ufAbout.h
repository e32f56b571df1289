#pragma once

#include "app/Controls.h"

#include <QtWidgets/QDialog>

/// The About window: fifteen lines of text, no buttons; closed from its title bar.
class TfAbout : public QDialog {
public:
    TfAbout();

    TLabel* Label1;

protected:
    void showEvent(QShowEvent* event) override;
};

/// The About window, created at start-up.
extern TfAbout* fAbout;
