<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>Digbox::TDigbox</name>
    <message>
        <source>Out of range: the number must lie from %1 to %2</source>
        <translation>Вне диапазона: число должно лежать от %1 до %2</translation>
    </message>
    <message>
        <source>The expression has no value: %1</source>
        <translation>Выражение не имеет значения: %1</translation>
    </message>
    <message>
        <source>division by zero</source>
        <translation>деление на ноль</translation>
    </message>
    <message>
        <source>a number too large</source>
        <translation>слишком большое число</translation>
    </message>
    <message>
        <source>a number is missing</source>
        <translation>не хватает числа</translation>
    </message>
    <message>
        <source>the parentheses do not pair</source>
        <translation>скобки не парные</translation>
    </message>
    <message>
        <source>nested too deep</source>
        <translation>слишком глубокая вложенность</translation>
    </message>
    <message>
        <source>a character that is no number or operator</source>
        <translation>знак, не являющийся ни числом, ни действием</translation>
    </message>
    <message>
        <source>The number has no value: %1</source>
        <translation>Число не имеет значения: %1</translation>
    </message>
    <message>
        <source>an unknown unit prefix</source>
        <translation>неизвестная приставка единицы</translation>
    </message>
    <message>
        <source>a unit prefix ends a number without exponent</source>
        <translation>приставка единицы стоит в конце числа без порядка</translation>
    </message>
    <message>
        <source>the field shows the unit: type the number alone</source>
        <translation>единицу показывает поле: введите одно число</translation>
    </message>
    <message>
        <source>Step up</source>
        <translation>Шаг вверх</translation>
    </message>
    <message>
        <source>Step down</source>
        <translation>Шаг вниз</translation>
    </message>
</context>
</TS>
