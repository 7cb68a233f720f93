/*
 * Converts floats to text with a decimal comma and reads them back with either a comma or a point.
 * Reading first checks the shape by hand, to give a precise reason for a refusal, while building a
 * normalised copy that ParseReal then converts.
 */
#include "devtools/NumberText.h"

#include <system_error>

#include "platform/Charconv.h"

namespace rw::number_text {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string FormatFloat(float value) {
    std::string text = FormatGeneral(value, 7);
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

// Writes out only on success and why only on failure. For example, " +1,5e3 " is trimmed, copied
// as "1.5e3" and read as 1500.
bool ParseFloat(std::string_view text, float& out, std::string& why) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) {
        why = "the field is empty";
        return false;
    }
    static constexpr const char* kNotANumber =
        "not a number (digits with one \".\" or \",\", a sign in front and an exponent are read)";

    // The game's number grammar has only "." as the point: hand it that spelling.
    std::string plain;
    plain.reserve(text.size());
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') {
        // A leading plus is accepted but not copied; only the minus is passed on.
        if (text[i] == '-') plain.push_back('-');
        ++i;
    }
    int digits = 0, points = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++digits;
            plain.push_back(c);
        } else if (c == '.' || c == ',') {
            // Further points are counted rather than ending the loop, so "1.234,5" gets the
            // message about grouping instead of the general one.
            ++points;
            plain.push_back('.');
        } else {
            break;
        }
    }
    if (points > 1) {
        why = "more than one decimal point (\".\" or \",\"); digit grouping is not accepted";
        return false;
    }
    // Refuses a lone sign or point, while ".5" and "5." both pass.
    if (digits == 0) {
        why = kNotANumber;
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain.push_back(text[i++]);
        int exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) plain.push_back(text[i]);
        if (exponentDigits == 0) {
            why = "not a number: the exponent has no digits";
            return false;
        }
    }
    // Catches whatever follows the number, such as the unit in "12px" or a space between digits.
    if (i != text.size()) {
        why = kNotANumber;
        return false;
    }

    // The shape is checked above for the messages; the reading is the game's one number grammar.
    float value = 0;
    const std::errc ec = ParseReal(plain, value);
    if (ec == std::errc::result_out_of_range) {
        why = "beyond the range of a float";
        return false;
    }
    if (ec != std::errc()) {
        why = kNotANumber;
        return false;
    }
    out = value;
    return true;
}

}  // namespace rw::number_text
