/*
 * Gathers the number, text and plane-geometry helpers the model uses. Numbers are read and written
 * with a dot decimal through from_chars and to_chars, so the locale has no effect. FixedToStrDot
 * always writes five decimals. FloatToStrDot keeps at most five significant digits and switches to
 * an exponent from 100000 on. The text helpers split, quote and unquote comma lists. The geometry
 * helpers convert between world coordinates (Y up) and screen coordinates (Y down), and measure
 * distances, whole-degree bearings and crossings.
 */
#include "model/vlhelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

bool IsBlank(char c)
{
    // Space and every control character count as blank; bytes above 127 do not.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimView(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Parses a decimal number that must fill the whole text. from_chars does not
// take a leading "+", and it would take "inf" and "nan", which no file of
// ours holds; both are dealt with here.
bool ParseDecimal(std::string_view t, double& out)
{
    // One leading "+" is dropped, but "+-1" is refused.
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t[0] == '-')
            return false;
    }
    std::size_t i = (!t.empty() && t[0] == '-') ? 1 : 0;
    // A digit or point must follow the sign, which keeps "", "-", "inf" and "nan" away from
    // from_chars.
    if (i >= t.size() || !(IsDigit(t[i]) || t[i] == '.'))
        return false;
    double v = 0.0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    // The whole text must be consumed and the value finite; on failure out is left unchanged.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// digits [(E|e) [sign] digits], after an optional sign: the whole-number form
// and the point-less exponent form the writer uses from 100000 on.
bool IsWholeOrExponent(std::string_view t)
{
    std::size_t i = 0;
    // "12" and "-3E+05" pass. "1E", "E5" and "1.5" fail.
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t start = i;
    while (i < t.size() && IsDigit(t[i]))
        ++i;
    if (i == start)
        return false;
    if (i == t.size())
        return true;
    if (t[i] != 'E' && t[i] != 'e')
        return false;
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    start = i;
    while (i < t.size() && IsDigit(t[i]))
        ++i;
    return i > start && i == t.size();
}

} // namespace

// ---------------------------------------------------------------------------
// Numbers

int Round(double x)
{
    // Outside the int range, NaN gives 0 and other values round half to even and clamp. For
    // example, -2.5 takes floor -3, which is odd, so it gives -2, and 3e9 gives the int maximum.
    if (x > -2147483647.0 && x < 2147483647.0)
        return RoundFast(x);
    if (std::isnan(x))
        return 0;
    double f = std::floor(x);
    double d = x - f;
    double r;
    if (d > 0.5)
        r = f + 1.0;
    else if (d < 0.5)
        r = f;
    else
        r = (std::fmod(f, 2.0) == 0.0) ? f : f + 1.0;
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

int StrToIntDef(std::string_view s, int def)
{
    // Surrounding blanks are ignored. Anything that is not wholly an int, overflow included, gives
    // def: " 42 " gives 42, while "4x", "+" and "" give def.
    std::string_view t = TrimView(s);
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        if (t.empty() || t[0] == '-')
            return def;
    }
    int v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
        return def;
    return v;
}

std::string FixedToStrDot(double value)
{
    // Infinities and NaN are written as zero.
    if (!std::isfinite(value))
        return "0.00000";
    char buf[400];
    // 400 bytes hold the largest double in fixed form: 309 digits, sign, point and five decimals.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 5);
    std::string text(buf, static_cast<std::size_t>(res.ptr - buf));
    // A value that rounds to zero is written without a sign.
    if (text == "-0.00000")
        text.erase(0, 1);
    return text;
}

std::string FloatToStrDot(double value)
{
    static const std::string zero = "0.00000";
    if (!std::isfinite(value) || value == 0.0)
        return zero;
    const bool negative = value < 0.0;
    const double magnitude = std::fabs(value);

    // 21 correctly rounded significant digits decide every rounding below
    // exactly: a double that is not itself a tie of a 6-digit decimal lies at
    // least one unit in the 17th digit away from it, so the digit after the
    // cut is never disturbed by this first rounding.
    constexpr int precision = 20;
    char buf[64];
    // The form is "d.ddd…e±XX"; the loop below collects its 21 digits without the point.
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t ePos = sci.find('e');
    std::string digits;
    digits.reserve(precision + 1);
    for (std::size_t i = 0; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    int exp10 = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (!expText.empty() && expText[0] == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exp10);

    // The value is 0.d1d2... * 10^e. Keep at most 5 significant digits and
    // no digit beyond the fifth decimal.
    int e = exp10 + 1;
    // keep is the number of significant digits that reach the fifth decimal. For example, 0.00123
    // has e = -2 and keeps 3. When e is -6 or lower, nothing reaches it.
    int keep = std::min(5, e + 5);
    if (keep < 0)
        return zero;
    std::string kept = digits.substr(0, static_cast<std::size_t>(keep));
    // The digit after the cut rounds half up, and a carry through nines adds a leading 1 and
    // raises e. For example, 9.99996 gives kept "100000" with e = 2, which is written "10.00000".
    if (digits[static_cast<std::size_t>(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
            kept[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            ++e;
        } else {
            ++kept[static_cast<std::size_t>(i)];
        }
    }
    // Trailing zeros are dropped here and padded back by the resizes below.
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    if (kept.empty())
        return zero;

    std::string out;
    if (negative)
        out += '-';
    // Values below 100000 get five decimals. When e <= 0, zeros are padded after the point: 0.0012
    // gives "0.00120".
    if (e <= 5) {
        if (e <= 0) {
            out += "0.";
            std::string frac(static_cast<std::size_t>(-e), '0');
            frac += kept;
            frac.resize(5, '0');
            out += frac;
        } else {
            std::string whole = kept.substr(0, std::min<std::size_t>(kept.size(), static_cast<std::size_t>(e)));
            whole.resize(static_cast<std::size_t>(e), '0');
            std::string frac = kept.size() > static_cast<std::size_t>(e) ? kept.substr(static_cast<std::size_t>(e))
                                                                         : std::string();
            frac.resize(5, '0');
            out += whole;
            out += '.';
            out += frac;
        }
    } else {
        // From 100000 on, the output is one digit, the rest after a point, then E and the power:
        // 123456 gives "1.2346E5".
        out += kept[0];
        if (kept.size() > 1) {
            out += '.';
            out.append(kept, 1, std::string::npos);
        }
        out += 'E';
        out += std::to_string(e - 1);
    }
    return out;
}

double StrToFloatDot(std::string_view text)
{
    double v = 0.0;
    return ReadFloatDot(text, v) ? v : 0.0;
}

bool ReadFloatDot(std::string_view text, double& value)
{
    std::string_view t = TrimView(text);
    // The point is searched for in the untrimmed text. Text without a point must be a whole number
    // or the exponent form, so "12" and "1E5" pass and "12." parses while "12x" fails.
    if (text.find('.') == std::string_view::npos && !IsWholeOrExponent(t))
        return false;
    return ParseDecimal(t, value);
}

// ---------------------------------------------------------------------------
// Texts

std::string GetToken(std::string_view s, std::string_view delims, int n)
{
    // Fields are 1-based, and n < 1 gives an empty string.
    if (n < 1)
        return std::string();
    // With one delimiter, a field past the last gives an empty string and the last field runs to
    // the end. With several, any of them ends a field, and an empty delims makes the whole text
    // field 1.
    if (delims.size() == 1) {
        std::size_t start = 0;
        for (int field = 1; field < n; ++field) {
            std::size_t d = s.find(delims[0], start);
            if (d == std::string_view::npos)
                return std::string();
            start = d + 1;
        }
        return std::string(s.substr(start, s.find(delims[0], start) - start));
    }
    int field = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || delims.find(s[i]) != std::string_view::npos) {
            if (field == n)
                return std::string(s.substr(start, i - start));
            ++field;
            start = i + 1;
        }
    }
    return std::string();
}

bool IsDotsAndBlanks(std::string_view name)
{
    // True for names made only of points and spaces, such as "." or ". ."; false for an empty
    // name.
    return !name.empty() && name.find_first_not_of(". ") == std::string_view::npos;
}

std::vector<std::string_view> SplitTokens(std::string_view s, char delim)
{
    // There is always at least one field: "" gives one empty field and "a," gives "a" and an empty
    // one. The fields are views into s.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t d = s.find(delim, start);
        if (d == std::string_view::npos) {
            fields.push_back(s.substr(start));
            return fields;
        }
        fields.push_back(s.substr(start, d - start));
        start = d + 1;
    }
}

std::string RemoveQuotes(std::string_view s)
{
    // All leading and trailing quotes are removed and inner ones kept, so "\"\"a\"b\"" gives a"b.
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == '"')
        ++b;
    while (e > b && s[e - 1] == '"')
        --e;
    return std::string(s.substr(b, e - b));
}

TStrings CommaTextToList(std::string_view text)
{
    // Quoted items may hold blanks and commas, and a doubled quote inside stands for one quote.
    // Blanks also separate unquoted items, so "a b" gives two items. "a,,b" gives an empty middle
    // item, and a comma at the very end adds an empty last item.
    TStrings items;
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n && IsBlank(text[p]))
        ++p;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            std::size_t start = p;
            while (p < n && !IsBlank(text[p]) && text[p] != ',')
                ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p < n && text[p] == ',') {
            if (p + 1 == n)
                items.emplace_back();
            ++p;
            while (p < n && IsBlank(text[p]))
                ++p;
        }
    }
    return items;
}

std::string ListToCommaText(const TStrings& items)
{
    // A lone empty item is written as "" so that it reads back as one item; an empty text reads
    // back as none.
    if (items.size() == 1 && items[0].empty())
        return "\"\"";
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        const std::string& s = items[i];
        // An item is quoted when it holds a blank, quote or comma, and inner quotes are doubled.
        bool quote = std::any_of(s.begin(), s.end(), [](char c) { return IsBlank(c) || c == '"' || c == ','; });
        if (!quote) {
            out += s;
            continue;
        }
        out += '"';
        for (char c : s) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

void ReplaceLineWithList(TStrings& target, std::string_view marker, const TStrings& source)
{
    // Only the first line equal to marker under SameText is replaced, by all of source in order.
    // An empty source just removes the line, and no match changes nothing.
    auto it = std::find_if(target.begin(), target.end(), [&](const std::string& l) { return SameText(l, marker); });
    if (it == target.end())
        return;
    // insert returns the first inserted line, so the marker now sits source.size() lines after it.
    it = target.insert(it, source.begin(), source.end());
    target.erase(it + static_cast<std::ptrdiff_t>(source.size()));
}

int IndexOfPrefix(const TStrings& lines, std::string_view prefix)
{
    // The prefix match is case-sensitive and gives -1 when no line matches; an empty prefix
    // matches index 0.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (std::string_view(lines[i]).substr(0, prefix.size()) == prefix)
            return static_cast<int>(i);
    return -1;
}

char SideLetter(int side)
{
    switch (side) {
    case 1: return 'R';
    case 2: return 'L';
    default: return '0';
    }
}

// ---------------------------------------------------------------------------
// Geometry

TWorldPoint MakeWorldPoint(double x, double y)
{
    return TWorldPoint{x, y};
}

TScreenPoint WorldToScreen(const TWorldPoint& p, const TScreenPoint& origin, const TWorldPoint& centre, double scale)
{
    // origin is the screen position of centre. Screen Y grows downward, so world Y is subtracted
    // from the centre's. ScreenToWorld inverts this, apart from the rounding.
    return TScreenPoint{origin.X + RoundFast((p.X - centre.X) * scale), origin.Y + RoundFast((centre.Y - p.Y) * scale)};
}

TWorldPoint ScreenToWorld(const TScreenPoint& s, const TScreenPoint& origin, const TWorldPoint& centre, double scale)
{
    return TWorldPoint{(s.X - origin.X) / scale + centre.X, centre.Y - (s.Y - origin.Y) / scale};
}

double Distance(const TWorldPoint& a, const TWorldPoint& b)
{
    return std::hypot(b.X - a.X, b.Y - a.Y);
}

int PixelDistance(const TScreenPoint& a, const TScreenPoint& b)
{
    // Working in doubles keeps the squares from overflowing int.
    double dx = static_cast<double>(b.X) - a.X;
    double dy = static_cast<double>(b.Y) - a.Y;
    return Round(std::sqrt(dx * dx + dy * dy));
}

double Bearing(const TWorldPoint& a, const TWorldPoint& b)
{
    double dx = b.X - a.X;
    double dy = b.Y - a.Y;
    // Vertical directions are handled apart: straight up gives 90, while down and a zero-length
    // pair give -90. Other bearings are rounded to whole degrees.
    if (dx == 0.0)
        return dy > 0.0 ? 90.0 : -90.0;
    return Round(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
}

double AngleAt(const TWorldPoint& p, const TWorldPoint& n, const TWorldPoint& q)
{
    // The result is in whole degrees and not normalised, so it can lie outside ±180.
    return Bearing(p, q) - Bearing(p, n);
}

bool PointNearSegment(const TWorldPoint& a, const TWorldPoint& b, const TWorldPoint& p, double width, double& s,
                      double& t)
{
    double l = Distance(a, b);
    if (l == 0.0)
        return false;
    // n is the perpendicular scaled to width. Solving p - a = t·v + s·n gives t along the segment
    // and s across it in widths.
    double nx = width * (b.Y - a.Y) / l;
    double ny = -width * (b.X - a.X) / l;
    // Keeps the divisions below finite for axis-parallel segments.
    if (nx == 0.0)
        nx = 0.00001;
    if (ny == 0.0)
        ny = 0.00001;
    double vx = b.X - a.X, vy = b.Y - a.Y;
    double px = p.X - a.X, py = p.Y - a.Y;
    t = (px * ny - py * nx) / (ny * vx - nx * vy);
    s = (px - vx * t) / nx;
    // A hit lies within the length, with slack to 1.01 at the end, and within one width on either
    // side.
    return t >= 0.0 && t <= 1.01 && s >= -1.0 && s <= 1.0;
}

int SignOf(double x)
{
    return x < 0.0 ? -1 : (x > 0.0 ? 1 : 0);
}

bool SegmentIntersection(const TWorldPoint& p1, const TWorldPoint& p2, const TWorldPoint& q1, const TWorldPoint& q2,
                         TWorldPoint& crossing)
{
    const double vx = p2.X - p1.X, vy = p2.Y - p1.Y;
    const double ux = q2.X - q1.X, uy = q2.Y - q1.Y;
    // cross is zero for parallel segments. w is also zero when q is horizontal or vertical; those
    // cases go to the branches below, since b divides by ux.
    const double cross = vx * uy - vy * ux;
    const double w = ux * uy * cross;
    if (w != 0.0) {
        double a = ((q1.X - p1.X) * uy - ux * (q1.Y - p1.Y)) / cross;
        double b = (vx * a - (q1.X - p1.X)) / ux;
        if (a >= 0.0 && a <= 1.0 && b >= 0.0 && b <= 1.0) {
            crossing = TWorldPoint{p1.X + a * vx, p1.Y + a * vy};
            return true;
        }
        return false;
    }
    // q is vertical here, so the crossing lies at q's X. When p is vertical too and the two
    // overlap, the crossing Y is the mean of all four end Ys.
    if (q1.Y != q2.Y) {
        if (q1.X != q2.X)
            return false; // parallel, neither horizontal nor vertical
        if (q1.X < std::min(p1.X, p2.X) || q1.X > std::max(p1.X, p2.X))
            return false;
        if (p1.X != p2.X) {
            double y = p1.Y + vy * (q1.X - p1.X) / vx;
            if (q1.Y <= y && y <= q2.Y) {
                crossing = TWorldPoint{q1.X, y};
                return true;
            }
            return false;
        }
        double top = std::max(p1.Y, p2.Y), bottom = std::min(p1.Y, p2.Y);
        if ((q1.Y > top && q2.Y > top) || (q1.Y < bottom && q2.Y < bottom))
            return false;
        crossing = TWorldPoint{p1.X, (p1.Y + p2.Y + q1.Y + q2.Y) / 4.0};
        return true;
    }
    // q is horizontal here, the mirror of the vertical case.
    if (q1.Y < std::min(p1.Y, p2.Y) || q1.Y > std::max(p1.Y, p2.Y))
        return false;
    if (p1.Y != p2.Y) {
        double x = p1.X + vx * (q1.Y - p1.Y) / vy;
        if (q1.X <= x && x <= q2.X) {
            crossing = TWorldPoint{x, q1.Y};
            return true;
        }
        return false;
    }
    double right = std::max(p1.X, p2.X), left = std::min(p1.X, p2.X);
    if ((q1.X > right && q2.X > right) || (q1.X < left && q2.X < left))
        return false;
    crossing = TWorldPoint{(p1.X + p2.X + q1.X + q2.X) / 4.0, p1.Y};
    return true;
}

TWorldPoint OffsetPoint(const TWorldPoint& p, const TWorldPoint& f, double k)
{
    // p moves by k times f - p turned a quarter turn counterclockwise, so k = 1 moves it the full
    // distance |f - p|.
    return TWorldPoint{p.X + k * -(f.Y - p.Y), p.Y + k * (f.X - p.X)};
}

bool InBox(const TWorldPoint& p, const TWorldPoint& a, const TWorldPoint& b)
{
    // The bounds are inclusive, and a and b may be any two opposite corners.
    return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
           p.Y <= std::max(a.Y, b.Y);
}
