// quaro.ini as it may be found beside the executable: any bytes.
#include "connection/IniFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const tavo::IniFile ini =
        tavo::IniFile::fromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // The upper-case, lower-case and empty section and key names are read whether or not the input
    // has them.
    for (const char *section : {"TAVO", "QUARO", "tavo", ""})
        for (const char *key : {"Servidor", "PORTACON", "servidor", ""}) {
            const QString v =
                ini.readString(QString::fromLatin1(section), QString::fromLatin1(key), QString());
            // A value longer than IniFile::maxValueLength traps, which libFuzzer reports as a
            // crash, so that bound must hold for every input.
            if (v.size() > tavo::IniFile::maxValueLength)
                __builtin_trap();
        }
    return 0;
}
