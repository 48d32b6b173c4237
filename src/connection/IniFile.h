#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tavo {

// Read-only view of a Windows-style initialisation file, read the way the Windows
// profile functions read one: section and key names match without regard to case or
// surrounding blanks; the first section of a name and the first key of a name win;
// a value loses its surrounding blanks and one pair of enclosing quotes and is cut at
// 2047 characters. A missing file reads as one without sections.
class IniFile
{
public:
    static constexpr int maxValueLength = 2047;

    explicit IniFile(const QString &path);
    // The same reading rules over bytes already in memory.
    static IniFile fromBytes(const QByteArray &bytes);

    // The value of `key` in `section`; nullopt when the file, section or key is missing,
    // or the key's line has no '='. A key with nothing after '=' gives an empty text.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // The value, or `defaultValue` when value() is nullopt.
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;

    // Decodes the bytes of a file: BOM-marked UTF-8 or UTF-16, else UTF-8 when valid,
    // else Latin-1.
    static QString decode(const QByteArray &bytes);

private:
    struct Entry
    {
        QString name;
        std::optional<QString> value; // nullopt: a line without '='
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };

    void parse(const QString &text);

    QList<Section> m_sections;
};

} // namespace tavo
