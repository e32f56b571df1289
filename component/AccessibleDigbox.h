// SPDX-License-Identifier: MIT
#pragma once

// The field as assistive technology sees it while stepping is on: an editable text that also
// offers a value (the number, its bounds, its step). With stepping off the field keeps Qt's own
// interface of a line edit.

#include "runtime/fieldrules.h"

class QWidget;

namespace Digbox {

class TDigbox;

/// The field's options as its rules take them.
rules::Options OptionsOf(const TDigbox& field);

/// Installs, once for the application, the factory that gives a TDigbox with stepping on its
/// interface with a value.
void InstallAccessibleDigboxFactory();

/// Drops the widget's accessible interface, so that the next query makes it anew: for a change
/// that changes which interface the widget gets.
void ResetAccessibleInterface(QWidget* widget);

} // namespace Digbox
