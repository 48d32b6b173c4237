#include "connection/IniFile.h"

#include <QFile>
#include <QStringDecoder>

namespace tavo {

namespace {

// Blanks as the profile reader sees them: white space, CR and the DOS end-of-file mark.
bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x1a);
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString stripQuotes(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.sliced(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile::IniFile(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        parse(decode(file.readAll()));
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini{QString()};
    ini.parse(decode(bytes));
    return ini;
}

QString IniFile::decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16.decode(bytes.sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16BE);
        return utf16.decode(bytes.sliced(2));
    }
    // No mark: files written by Windows tools are in the ANSI code page, newer ones in UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

void IniFile::parse(const QString &text)
{
    // Lines before the first section header belong to an unnamed section nobody can ask for.
    m_sections.append(Section{});
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        // CRLF, LF and a lone CR all end a line.
        qsizetype end = start;
        while (end < all.size() && all[end] != QLatin1Char('\n') && all[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = trimmed(all.sliced(start, end - start));
        start = end + 1;

        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            if (close > 0) {
                m_sections.append(Section{trimmed(line.sliced(1, close - 1)).toString(), {}});
                continue;
            }
            // Without its ']' the line is read as a key line, like any other.
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        Entry entry;
        if (equals < 0) {
            entry.name = line.toString();
        } else {
            entry.name = trimmed(line.first(equals)).toString();
            entry.value = trimmed(line.sliced(equals + 1)).toString();
        }
        m_sections.back().entries.append(entry);
    }
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const QStringView sectionName = trimmed(section);
    const QStringView keyName = trimmed(key);
    if (sectionName.isEmpty() || keyName.isEmpty())
        return std::nullopt;
    // Only the first section of a name is looked at, and in it only the first key of a name.
    for (const Section &s : m_sections) {
        if (s.name.isEmpty() || !sameName(s.name, sectionName))
            continue;
        for (const Entry &e : s.entries) {
            if (!sameName(e.name, keyName))
                continue;
            if (!e.value)
                return std::nullopt;
            return stripQuotes(*e.value).left(maxValueLength);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

} // namespace tavo
