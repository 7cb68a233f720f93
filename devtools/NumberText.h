// Numbers as the tuning page shows and reads them. The page is typed on machines set up for every
// region, so it never asks the machine's number format: either "." or "," is the decimal point,
// and a number is shown with the comma, the form a saved page leaves in its fields.
#pragma once

#include <string>
#include <string_view>

namespace rw::number_text {

// At most seven significant digits, in plain decimals while they fit and with an exponent beyond:
// "1,5", "-10", "0,3333333", "1,234568e+07".
std::string FormatFloat(float value);

// An optional sign, digits with at most one decimal point ("." or ","), an optional exponent;
// spaces around it are ignored. Digit grouping is refused rather than guessed at: in "1,234.5"
// either mark could be the point, so it is an error, and a lone "1,234" is one point two three
// four. Infinities, "nan" and numbers beyond a float's range are errors too. On failure `why`
// says what is wrong and `out` is left alone.
bool ParseFloat(std::string_view text, float& out, std::string& why);

}  // namespace rw::number_text
