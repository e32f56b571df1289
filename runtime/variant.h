// SPDX-License-Identifier: MIT
#pragma once

#include <Digbox/runtime/runtime_export.h>

#include <cstdint>
#include <variant>

namespace Digbox {

/// A number as the numeric field hands it out: a signed 32-bit Integer, an unsigned 8-bit Byte
/// (the field's reset value 0 comes as one), a Double, or empty.
class Variant {
public:
    /// What the variant holds.
    enum class Type { Empty, Integer, Byte, Double };

    /// An empty variant.
    Variant() = default;
    /// An Integer.
    Variant(std::int32_t value) : m_value(value) {}
    /// A Byte.
    Variant(std::uint8_t value) : m_value(value) {}
    /// A Double.
    Variant(double value) : m_value(value) {}

    /// What the variant holds.
    Type type() const noexcept { return static_cast<Type>(m_value.index()); }
    /// Whether it holds nothing.
    bool isEmpty() const noexcept { return type() == Type::Empty; }

    /// The stored Integer; only for a variant of that type (std::bad_variant_access otherwise).
    std::int32_t integer() const { return std::get<std::int32_t>(m_value); }
    /// The stored Byte; only for a variant of that type.
    std::uint8_t byte() const { return std::get<std::uint8_t>(m_value); }
    /// The stored Double; only for a variant of that type.
    double toDouble() const { return std::get<double>(m_value); }

    /// Same type and same value.
    friend bool operator==(const Variant& a, const Variant& b) { return a.m_value == b.m_value; }
    /// Another type or another value.
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

private:
    std::variant<std::monostate, std::int32_t, std::uint8_t, double> m_value;
};

/// An integer of either type exactly, a double unchanged, an empty variant 0.
DIGBOX_RUNTIME_EXPORT double VarToFloat(const Variant& value) noexcept;

/// An integer unchanged, an empty variant 0, a double rounded to the nearest integer (ties to
/// even). Throws EVariantOverflowError "Overflow while converting variant of type (Double) into
/// type (Integer)" when the rounded double does not fit 32 bits, EInvalidOp when it does not fit
/// 64 bits.
DIGBOX_RUNTIME_EXPORT std::int32_t VarToInt(const Variant& value);

} // namespace Digbox
