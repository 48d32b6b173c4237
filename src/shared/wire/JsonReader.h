#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tavo {

// A number as it came: a whole number that fits 64 bits keeps its exact value; anything else
// is the double nearest to its text.
struct JsonNumber
{
    enum class Kind : quint8 { Signed, Unsigned, Real };
    Kind kind = Kind::Signed;
    int64_t i = 0;  // Signed: negative whole numbers
    uint64_t u = 0; // Unsigned: non-negative whole numbers
    double d = 0.0; // every kind: the value as a double

    bool isInt() const; // a whole number within 32 bits
    bool isInt64() const;
    int64_t toInt64() const { return kind == Kind::Signed ? i : int64_t(u); }
};

// A pull reader over one JSON text held in memory: the caller walks the document value by
// value, in one pass, and writes what it reads straight where it belongs. Everything read or
// skipped is checked as strictly as a full parse would: the grammar, UTF-8, escapes, numbers
// that fit a double, and containers nested no deeper than kMaxJsonDepth. A position can be
// kept and read again later, for members that come before the member they depend on.
// Errors throw WireError ("JSON inválido na posição N: ...").
class JsonReader
{
public:
    enum class Type : quint8 { Null, False, True, String, Number, Array, Object };

    explicit JsonReader(QByteArrayView json);

    // The next value's type, after any blanks; an error at the end of the text or on a
    // character no value starts with.
    Type peek()
    {
        if (m_p < m_end) {
            switch (*m_p) {
            case '"':
                return Type::String;
            case '[':
                return Type::Array;
            case '{':
                return Type::Object;
            case 'n':
                return Type::Null;
            default:
                if (isDigit(*m_p) || *m_p == '-')
                    return Type::Number;
            }
        }
        return peekSlow();
    }
    size_t offset() const { return size_t(m_p - m_begin); }
    size_t bytesLeft() const { return size_t(m_end - m_p); }

    void beginObject(); // '{'
    // The next member's key (unescaped; valid until the next read), or false at '}'.
    bool nextMember(std::string_view &key);
    void beginArray(); // '['
    // True when another element follows (read it next), false at ']'.
    bool nextElement()
    {
        if (m_p < m_end && !m_first[m_depth] && *m_p == ',') {
            ++m_p;
            return true;
        }
        return nextElementSlow();
    }

    void readNull()
    {
        skipBlanks();
        expectLiteral("null", 4);
    }
    bool readBool();
    // The text, unescaped and checked as UTF-8. Valid until the next read.
    std::string_view readString()
    {
        skipBlanks();
        if (m_p >= m_end || *m_p != '"')
            syntaxError("texto esperado");
        return readStringFrom(m_p + 1);
    }
    // The same, with the text as it is written between its quotes (a view into the JSON).
    std::string_view readString(std::string_view &written)
    {
        skipBlanks();
        if (m_p >= m_end || *m_p != '"')
            syntaxError("texto esperado");
        const char *start = m_p + 1;
        const std::string_view text = readStringFrom(start);
        written = std::string_view(start, size_t(m_p - 1 - start));
        return text;
    }
    // Steps over the next value when it is a string written exactly as `written`, the
    // written form of a string read before from the same text, and says whether it did. That
    // string was checked when it was read, and a string's written form cannot end in an
    // escaping backslash: the quote that follows is its end.
    bool skipStringWritten(std::string_view written)
    {
        skipBlanks();
        const size_t n = written.size();
        if (size_t(m_end - m_p) < n + 2 || m_p[0] != '"' || m_p[n + 1] != '"' ||
            memcmp(m_p + 1, written.data(), n) != 0)
            return false;
        m_p += n + 2;
        return true;
    }
    // A number as a double. Plain decimals ("1234.56", "0.0", "42"), as amounts come, are
    // read here; anything else goes the way of readNumber().
    double readDouble()
    {
        skipBlanks();
        const char *q = m_p;
        // Far from the end, no digit run read here can pass it: the loops stop at 19 digits.
        if (m_end - q >= 48) {
            const bool negative = *q == '-';
            q += negative;
            const char *whole = q;
            uint64_t mantissa = 0;
            if (*q == '0')
                ++q;
            else
                while (isDigit(*q) && q - whole < 19)
                    mantissa = mantissa * 10 + uint64_t(*q++ - '0');
            const int digits = int(q - whole);
            if (digits > 0 && *q == '.') {
                const char *fraction = ++q;
                while (isDigit(*q) && digits + (q - fraction) < 19)
                    mantissa = mantissa * 10 + uint64_t(*q++ - '0');
                const int places = int(q - fraction);
                if (places > 0 && !isDigit(*q) && *q != 'e' && *q != 'E') {
                    if (mantissa <= (uint64_t(1) << 53)) { // exact, and so is 10^places
                        m_p = q;
                        const double d = double(mantissa) / kPowersOfTen[places];
                        return negative ? -d : d;
                    }
                    return readDecimal(negative, mantissa, places, q);
                }
            } else if (digits > 0 && digits < 19 && !isDigit(*q) && *q != '.' && *q != 'e' &&
                       *q != 'E') {
                m_p = q;
                return negative ? double(-int64_t(mantissa)) : double(mantissa);
            }
        }
        return readNumber().d;
    }
    // Numbers with up to 18 digits and no fraction or exponent, the usual case, are read here.
    JsonNumber readNumber()
    {
        skipBlanks();
        const char *q = m_p;
        const bool negative = q < m_end && *q == '-';
        q += negative;
        if (q < m_end && *q >= '1' && *q <= '9') {
            uint64_t mantissa = 0;
            const char *digits = q;
            while (q < m_end && isDigit(*q) && q - digits < 18)
                mantissa = mantissa * 10 + uint64_t(*q++ - '0');
            if (q == m_end || (*q != '.' && *q != 'e' && *q != 'E' && !isDigit(*q))) {
                m_p = q;
                JsonNumber n;
                if (negative) {
                    n.i = -int64_t(mantissa);
                    n.d = double(n.i);
                } else {
                    n.kind = JsonNumber::Kind::Unsigned;
                    n.u = mantissa;
                    n.d = double(mantissa);
                }
                return n;
            }
            if (*q == '.') // the whole part is read: go on from there
                return readNumberRest(negative, int(q - digits), mantissa, q);
        }
        return readNumberFull();
    }
    void skipValue();
    // Only blanks may follow the root value.
    void finish();

    // A value's place, to come back to it.
    struct Mark
    {
        const char *p = nullptr;
        int depth = 0;
    };
    Mark mark() { return Mark{m_p, m_depth}; }
    // Reads the value at `at` with `read`, then goes back to where the reader was.
    template <class Read> void readAt(const Mark &at, Read &&read)
    {
        const Mark here = mark();
        m_p = at.p;
        m_depth = at.depth;
        read();
        m_p = here.p;
        m_depth = here.depth;
    }

    [[noreturn]] void syntaxError(const char *what) const;

    // An ASCII digit, the only kind JSON numbers have.
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

private:
    // Powers of ten that a double holds exactly.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // mantissa / 10^places when the quotient is not exact: the number ends at `end`.
    double readDecimal(bool negative, uint64_t mantissa, int places, const char *end);
    void skipBlanks()
    {
        if (m_p<m_end &&static_cast<unsigned char>(*m_p)> ' ')
            return; // the usual case: compact JSON has no blanks
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    void enter();
    void expectLiteral(const char *word, int n);
    Type peekSlow();
    bool nextElementSlow();
    std::string_view readStringFrom(const char *start);
    std::string_view readStringSlow(const char *start);
    JsonNumber readNumberFull();
    // The number at m_p, its whole part's `digits` already in `mantissa`, from q on.
    JsonNumber readNumberRest(bool negative, int digits, uint64_t mantissa, const char *q);
    JsonNumber readNumberSlow(const char *start);

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    int m_depth = 0;
    bool m_first[72] = {};    // per depth: no element read yet in the open container
    bool m_isObject[72] = {}; // per depth: the open container is an object
    std::string m_scratch;
};

} // namespace tavo
