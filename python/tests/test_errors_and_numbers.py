# SPDX-License-Identifier: MIT
# The number rules from Python, and every error of the libraries crossing over as its own class
# with its message.
import pytest

import digbox


def test_numbers_as_text():
    assert digbox.StrToFloat("2.5") == 2.5
    assert digbox.StrToFloat("2,5", ",") == 2.5
    assert digbox.FloatToStr(1234.5, ",") == "1234,5"
    assert digbox.FloatToStr(0.1) == "0.1"
    assert digbox.StrToInt("-17") == -17 and digbox.IntToStr(2**40) == "1099511627776"
    assert digbox.Round(2.5) == 2 and digbox.Round(-3.5) == -4
    assert digbox.BoolToStr(True) == "True"
    digbox.SetDecimalSeparator(",")
    assert digbox.DecimalSeparator() == "," and digbox.FloatToStr(0.5) == "0,5"


@pytest.mark.parametrize("call, error, message", [
    (lambda: digbox.StrToFloat("abc"), digbox.EConvertError, "'abc' is not a valid floating point value"),
    (lambda: digbox.StrToInt("1.5"), digbox.EConvertError, "'1.5' is not a valid integer value"),
    (lambda: digbox.StrToFloat("1e999"), digbox.EOverflow, "Floating point overflow"),
    (lambda: digbox.RoundToInt32(1e12), digbox.ERangeError, "Range check error"),
    (lambda: digbox.Round(1e30), digbox.EInvalidOp, "Invalid floating point operation"),
    (lambda: digbox.VarToInt(1e12), digbox.EVariantOverflowError,
     "Overflow while converting variant of type (Double) into type (Integer)"),
    (lambda: digbox.TIniFile("/no/such/folder/x.ini").WriteString("s", "k", "v"), digbox.EIniFileException,
     "Unable to write to /no/such/folder/x.ini"),
    (lambda: digbox.TINIFile_2("unused.ini").WriteFloatArray("s", "k", []), digbox.DigboxError,
     "Динамический массив неопределен."),
])
def test_every_error_crosses_as_its_class_with_its_message(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value).startswith(message)
    assert isinstance(raised.value, digbox.DigboxError)
    if error is digbox.DigboxError:  # the base alone, not one of its kinds
        assert type(raised.value) is digbox.DigboxError


def test_wrong_python_types_are_type_errors():
    with pytest.raises(TypeError):
        digbox.StrToFloat(2.5)
    with pytest.raises(TypeError):
        digbox.SetDecimalSeparator(",,")
    with pytest.raises(TypeError):
        digbox.TIniFile("x.ini").WriteStrings("s", [("only a key",)])
