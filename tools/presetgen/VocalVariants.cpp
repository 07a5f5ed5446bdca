/*
 * Turns one lead text into five related settings texts, in the fixed order verse, hook, adlib,
 * stack, dry. splitItems() makes an ordered list of key and value pairs; the first four variants
 * edit a copy of it by key, the last copies just the items it keeps, and joinItems() writes the
 * text again. Kept items stay in the lead's order and added ones go to the end. Changed numbers
 * are computed as scaled integers, not floating point, so the output has no binary rounding noise,
 * and untouched values keep their spelling.
 */
#include "GeneratorData.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace quorvane::presetgen
{
namespace
{

// A decimal number held exactly: units / 10^scale.
struct Decimal
{
    int64_t units = 0;
    int scale = 0;
};

int64_t powerOfTen(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The sign is applied after the digits, so "-0.5" is gathered as 5 with scale 1 and then becomes
// -5. Spaces, a plus sign or an exponent throw.
Decimal parseDecimal(const std::string& text)
{
    Decimal d;
    bool negative = false;
    bool afterPoint = false;
    for (const char c : text)
    {
        if (c == '-')
            negative = true;
        else if (c == '.')
            afterPoint = true;
        else if (c >= '0' && c <= '9')
        {
            d.units = d.units * 10 + (c - '0');
            if (afterPoint)
                ++d.scale;
        }
        else
            throw std::runtime_error("not a number: " + text);
    }
    if (negative)
        d.units = -d.units;
    return d;
}

// Shortest form: no trailing zeros after the point, no trailing point.
std::string formatDecimal(Decimal d)
{
    // The scale test protects whole numbers: 180 at scale 3 shrinks to 0.18, but 10 at scale 0
    // must stay 10.
    while (d.scale > 0 && d.units % 10 == 0)
    {
        d.units /= 10;
        --d.scale;
    }
    const bool negative = d.units < 0;
    std::string digits = std::to_string(std::llabs(d.units));
    if (d.scale > 0)
    {
        // Leading zeros are needed so that a digit stands before the point: 99 at scale 3 is
        // padded to "0099" and becomes "0.099".
        if ((int)digits.size() <= d.scale)
            digits.insert(0, (size_t)(d.scale - (int)digits.size() + 1), '0');
        digits.insert(digits.size() - (size_t)d.scale, ".");
    }
    return (negative ? "-" : "") + digits;
}

Decimal add(Decimal a, Decimal b)
{
    const int scale = std::max(a.scale, b.scale);
    // Both numbers are brought to the finer scale first: -19 plus -0.5 is -190 plus -5 at scale 1,
    // which is -19.5.
    return {a.units * powerOfTen(scale - a.scale) + b.units * powerOfTen(scale - b.scale), scale};
}

// The exact product rounded half up to three decimals (the scaled values are all positive).
Decimal multiplyRounded(Decimal a, Decimal b)
{
    Decimal p{a.units * b.units, a.scale + b.scale};
    if (p.units < 0)
        throw std::runtime_error("negative scaled value");
    if (p.scale > 3)
    {
        const int64_t div = powerOfTen(p.scale - 3);
        // Adding half the divisor before the integer division does the rounding: 0.15 times 0.45
        // is 675 at scale 4, and (675 + 5) / 10 gives 68, or 0.068.
        p.units = (p.units + div / 2) / div;
        p.scale = 3;
    }
    return p;
}

using Items = std::vector<std::pair<std::string, std::string>>;

Items splitItems(const std::string& text)
{
    Items items;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("item without '=': " + item);
        items.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        start = end + 1;
    }
    return items;
}

std::string joinItems(const Items& items)
{
    std::string out;
    for (const auto& [key, value] : items)
        out += (out.empty() ? "" : ";") + key + "=" + value;
    return out;
}

bool hasKey(const Items& items, const std::string& key)
{
    for (const auto& item : items)
        if (item.first == key)
            return true;
    return false;
}

void setKey(Items& items, const std::string& key, const std::string& value)
{
    for (auto& item : items)
        if (item.first == key)
            item.second = value;
}

// Like setKey(), this does nothing when the key is absent, so callers that need the item must
// append it themselves.
void changeBy(Items& items, const std::string& key, const char* amount)
{
    for (auto& item : items)
        if (item.first == key)
            item.second = formatDecimal(add(parseDecimal(item.second), parseDecimal(amount)));
}

// One number of the ':'-separated tuple multiplied by the factor.
void scaleTupleNumber(std::string& tuple, size_t index, Decimal factor)
{
    std::vector<std::string> numbers;
    size_t start = 0;
    for (;;)
    {
        const size_t colon = tuple.find(':', start);
        numbers.push_back(
            tuple.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (index >= numbers.size())
        throw std::runtime_error("tuple too short: " + tuple);
    numbers[index] = formatDecimal(multiplyRounded(parseDecimal(numbers[index]), factor));
    tuple.clear();
    for (size_t i = 0; i < numbers.size(); ++i)
        tuple += (i == 0 ? "" : ":") + numbers[i];
}

// Scales one number in each of four items, the third of pp and tape and the second of plate and
// room. The other numbers in those tuples stay as written.
void scaleSpace(Items& items, const char* factorText)
{
    const Decimal factor = parseDecimal(factorText);
    for (auto& [key, value] : items)
    {
        if (key == "pp" || key == "tape")
            scaleTupleNumber(value, 2, factor);
        else if (key == "plate" || key == "room")
            scaleTupleNumber(value, 1, factor);
    }
}

} // namespace

std::vector<std::string> vocalVariants(const std::string& leadText)
{
    const Items lead = splitItems(leadText);
    std::vector<std::string> out;

    Items verse = lead;
    changeBy(verse, "c2", "1");
    scaleSpace(verse, "0.45");
    // A lead's own slaps wins over the stock one: Rage keeps 45:0.12:0 in its verse.
    if (!hasKey(verse, "slaps"))
        verse.emplace_back("slaps", "55:0.08:0");
    out.push_back(joinItems(verse));

    Items hook = lead;
    changeBy(hook, "level", "-0.5");
    scaleSpace(hook, "1.2");
    hook.emplace_back("double", "0.42");
    hook.emplace_back("micro", "0.22");
    out.push_back(joinItems(hook));

    Items adlib = lead;
    setKey(adlib, "hpf", "220");
    changeBy(adlib, "level", "-1");
    setKey(adlib, "lp2", "7500");
    setKey(adlib, "pp", "0.5:0.45:0.32:0.55");
    adlib.emplace_back("hp2", "350");
    // The test looks at the lead, not at the copy being edited. setKey() has already overwritten
    // an existing lp2 in place, so appending just when the lead had none leaves a single lp2.
    if (!hasKey(lead, "lp2"))
        adlib.emplace_back("lp2", "7500");
    adlib.emplace_back("dry", "0.6");
    adlib.emplace_back("double", "0.35");
    if (!hasKey(lead, "pp"))
        adlib.emplace_back("pp", "0.5:0.45:0.32:0.55");
    out.push_back(joinItems(adlib));

    Items stack = lead;
    setKey(stack, "hpf", "200");
    changeBy(stack, "level", "-1.5");
    scaleSpace(stack, "1.3");
    setKey(stack, "chorus", "0.25");
    stack.emplace_back("hp2", "280");
    stack.emplace_back("dry", "0.6");
    stack.emplace_back("layers", "7:0.28,12:0.24");
    if (!hasKey(lead, "chorus"))
        stack.emplace_back("chorus", "0.25");
    stack.emplace_back("double", "0.4");
    out.push_back(joinItems(stack));

    Items dry;
    // Filtering drops whole items instead of zeroing them; whatever is not named here, such as
    // grit or lp2, passes through unchanged.
    for (const auto& item : lead)
    {
        const auto& k = item.first;
        if (k != "pp" && k != "tape" && k != "plate" && k != "room" && k != "slaps" && k != "chorus" &&
            k != "flange" && k != "e16")
            dry.push_back(item);
    }
    out.push_back(joinItems(dry));
    return out;
}

} // namespace quorvane::presetgen
