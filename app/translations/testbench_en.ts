<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>TForm1</name>
    <message>
        <source>Тест компонента Digbox</source>
        <translation>Digbox component test</translation>
    </message>
    <message>
        <source>Компонент Digbox предназначен для ввода чисел, поэтому при нажатии на клавиши, в поле ввода появляются только цифры, десячичный разделитель, символ экспоненциальной формы числа "Е" и знак минус.</source>
        <translation>The Digbox component is for entering numbers, so when keys are pressed, only digits, the decimal separator, the exponent letter "E" and the minus sign appear in the field.</translation>
    </message>
    <message>
        <source>Назначение свойств компонента</source>
        <translation>Component properties</translation>
    </message>
    <message>
        <source>Верхняя граница</source>
        <translation>Upper bound</translation>
    </message>
    <message>
        <source>Нижняя граница</source>
        <translation>Lower bound</translation>
    </message>
    <message>
        <source>Цвет шрифта при ошибке</source>
        <translation>Text colour on error</translation>
    </message>
    <message>
        <source>Проверка независимой функции модуля проверять вводимое число на принадлежность к независимо определяемому диапазону.</source>
        <translation>Test of the unit's own function that checks the number against an independently set range.</translation>
    </message>
    <message>
        <source>Тест</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>флаг ввода только целых чисел</source>
        <translation>flag: integers only</translation>
    </message>
    <message>
        <source>флаг ввода чисел только больше нуля</source>
        <translation>flag: numbers above zero only</translation>
    </message>
    <message>
        <source>флаг ввода чисел в экспоненциальной форме</source>
        <translation>flag: numbers in exponential form</translation>
    </message>
    <message>
        <source>Проверить</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Сброс</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Использовать границы допустимого диапазона ввода</source>
        <translation>Use the bounds of the allowed input range</translation>
    </message>
    <message>
        <source>Доступность компонента (свойство Enebled)</source>
        <translation>Component available (property Enebled)</translation>
    </message>
    <message>
        <source>показывать сообщение о выходе числа за диапазон</source>
        <translation>show a message when the number leaves the range</translation>
    </message>
    <message>
        <source>Конфигурация</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Загрузить...</source>
        <translation>Load...</translation>
    </message>
    <message>
        <source>Сохранить...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Поле ввода числа</source>
        <translation>Number field</translation>
    </message>
    <message>
        <source>Введеное число %1 выходит за заданный диапазон от %2 до %3</source>
        <translation>The number entered, %1, is outside the given range from %2 to %3</translation>
    </message>
    <message>
        <source>Выход за диапазон</source>
        <translation>Out of range</translation>
    </message>
</context>
<context>
    <name>TfAbout</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>       Компонент для ввода
        численных данных

Авторы: команда Digbox
e-mail: digbox@example.org

Открытый проект
разработчиков Digbox

Группа "Числовые
поля ввода для
программ на Qt"


      2026</source>
        <translation>    A component for entering
          numeric data

Authors: the Digbox team
e-mail: digbox@example.org

An open project
of the Digbox developers

The group "Numeric
input fields for
Qt programs"


      2026</translation>
    </message>
</context>
<context>
    <name>TfConf</name>
    <message>
        <source>Запись конфигурации</source>
        <translation>Save configuration</translation>
    </message>
    <message>
        <source>Чтение конфигурации</source>
        <translation>Load configuration</translation>
    </message>
    <message>
        <source>Имя конфигурации</source>
        <translation>Configuration name</translation>
    </message>
    <message>
        <source>Примечание</source>
        <translation>Remark</translation>
    </message>
    <message>
        <source>Файл конфигураций: %1</source>
        <translation>Configurations file: %1</translation>
    </message>
</context>
</TS>
