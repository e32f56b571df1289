// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/runtime/color.h>

#include <functional>
#include <optional>

class QWidget;

/// A colour choice dialog that is no window of its own: Execute shows the platform's colour
/// dialog, preset to Color, and on confirmation stores the choice in Color.
class TColorDialog {
public:
    /// The colour last confirmed; black until the first confirmation.
    Digbox::TColor Color = Digbox::clBlack;

    /// Runs the dialog modally; true when the user confirmed a colour.
    bool Execute(QWidget* parent);

    /// Lets a test answer instead of the user: the hook gets the preset colour and returns the
    /// chosen one, or nothing for a cancel. Returns the previous hook.
    using Hook = std::function<std::optional<Digbox::TColor>(Digbox::TColor preset)>;
    static Hook SetHook(Hook hook);
};
