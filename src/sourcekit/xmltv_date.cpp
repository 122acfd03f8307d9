/*
 * Turns a time stamp of fourteen digits and an optional offset into milliseconds since 1970 in
 * UTC, or nullopt when any part is malformed. Both entry points end in the parseStamp template:
 * UTF-16 text goes there directly, UTF-8 bytes only while they are all ASCII, and otherwise after
 * decoding. No state is kept between calls.
 */
#include "sourcekit/xmltv_date.h"

#include "sourcekit/xmltv_parser.h"

namespace nuvaro {

namespace {

// The white space of the time stamp grammar (ECMAScript's \s); all of it lies in the BMP.
bool isStampSpace(char16_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && isLeapYear(y)) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // Years are counted from March, so the leap day comes last and shifts no other month.
    // 1970-01-01 becomes year 1969 with doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468
    // gives 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

template <typename Unit>
bool readDigits(const Unit* s, qsizetype at, int width, int& value)
{
    value = 0;
    for (int i = 0; i < width; ++i) {
        const char16_t c = char16_t(s[at + i]);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + int(c - u'0');
    }
    return true;
}

// Unit is char16_t (any text) or char (UTF-8 text holding only ASCII).
template <typename Unit>
std::optional<qint64> parseStamp(const Unit* s, qsizetype n)
{
    if (n < 14)
        return std::nullopt;
    int year, month, day, hour, minute, second;
    if (!readDigits(s, 0, 4, year) || !readDigits(s, 4, 2, month) || !readDigits(s, 6, 2, day)
        || !readDigits(s, 8, 2, hour) || !readDigits(s, 10, 2, minute) || !readDigits(s, 12, 2, second))
        return std::nullopt;

    qsizetype i = 14;
    qsizetype j = i;
    while (j < n && isStampSpace(char16_t(s[j])))
        ++j;
    int sign = 0, offsetHours = 0, offsetMinutes = 0;
    // A sign without four digits after it is not consumed, so the end check below rejects it. With
    // no offset, sign stays 0 and the time counts as UTC.
    if (j > i && j + 5 <= n && (s[j] == '+' || s[j] == '-') && readDigits(s, j + 1, 2, offsetHours)
        && readDigits(s, j + 3, 2, offsetMinutes)) {
        sign = s[j] == '-' ? -1 : 1;
        i = j + 5;
        while (i < n && isStampSpace(char16_t(s[i])))
            ++i;
    } else {
        i = j;
    }
    if (i != n)
        return std::nullopt;

    // The month is tested first because daysInMonth indexes its table with it.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    if (offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;

    // The offset is subtracted to reach UTC: 12:00:00 +0130 becomes 10:30:00.
    const qint64 seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second
                           - qint64(sign) * (offsetHours * 3600 + offsetMinutes * 60);
    return seconds * 1000;
}

}  // namespace

std::optional<qint64> parseXmltvDate(QStringView text)
{
    return parseStamp(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

namespace xmltv {

std::optional<qint64> parseXmltvDateUtf8(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        // White space outside ASCII takes several bytes in UTF-8, which isStampSpace cannot
        // recognise one at a time.
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return parseXmltvDate(QString::fromUtf8(data, size));
    }
    return parseStamp(data, size);
}

}  // namespace xmltv

}  // namespace nuvaro
