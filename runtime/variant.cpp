// SPDX-License-Identifier: MIT
#include <Digbox/runtime/variant.h>

#include <Digbox/runtime/errors.h>
#include <Digbox/runtime/numbertext.h>

#include <limits>

namespace Digbox {

// Both integer types fit a double exactly and an empty variant leaves the switch for the 0 below,
// so no case fails; each accessor is called only under its own type, so none can throw out of this
// noexcept function.
double VarToFloat(const Variant& value) noexcept
{
    switch (value.type()) {
    case Variant::Type::Integer:
        return value.integer();
    case Variant::Type::Byte:
        return value.byte();
    case Variant::Type::Double:
        return value.toDouble();
    case Variant::Type::Empty:
        break;
    }
    return 0;
}

std::int32_t VarToInt(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Integer:
        return value.integer();
    case Variant::Type::Byte:
        return value.byte();
    case Variant::Type::Double: {
        // Round goes first, since rounding can carry a value over the limit: 2147483647.5 becomes
        // 2147483648 and is refused, while 2147483647.4 passes.
        const std::int64_t rounded = Round(value.toDouble());
        if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
            ThrowVariantOverflow("Double", "Integer");
        return static_cast<std::int32_t>(rounded);
    }
    case Variant::Type::Empty:
        break;
    }
    return 0;
}

} // namespace Digbox
