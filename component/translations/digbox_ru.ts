<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>Digbox::TDigbox</name>
    <message>
        <source>Out of range: the number must lie from %1 to %2</source>
        <translation>Вне диапазона: число должно лежать от %1 до %2</translation>
    </message>
</context>
</TS>
