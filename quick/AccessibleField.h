// SPDX-License-Identifier: MIT
#pragma once

// DigboxField as assistive technology sees it while stepping is on: an editable text that also
// offers a value (the number, its bounds, its step), as the Widgets field is offered. With
// stepping off the field keeps Qt Quick's own interface of a text field.

class QQuickItem;

namespace Digbox {

class FieldRules;

/// Offers the field's value by the rules' stepping, or stops offering it for a null rules:
/// assistive technology asks the field afresh from then on.
void OfferAccessibleValue(QQuickItem* field, FieldRules* rules);

} // namespace Digbox
