#include "store/StoreBackup.h"

#include "shared/common/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace tavo::server {

namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// A null handle means SQLite could not even allocate a connection, so the message reports that
// memory ran out.
[[noreturn]] void fail(const QString &what, sqlite3 *db)
{
    throw Exception(
        QStringLiteral("Cópia de segurança: %1: %2")
            .arg(what, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("sem memória")));
}

Connection open(const QString &file, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
    // The handle is wrapped before rc is checked, because SQLite can return a handle even when
    // opening fails, and that handle must still be closed.
    Connection connection(db, &sqlite3_close);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("não foi possível abrir \"%1\"").arg(file), db);
    // Waits up to 10 s for a writer's lock before reporting busy.
    sqlite3_busy_timeout(db, 10000);
    return connection;
}

} // namespace

void backupStore(const QString &dbFile, const QString &target)
{
    if (!QFileInfo(dbFile).isFile())
        throw Exception(
            QStringLiteral("Cópia de segurança: o banco \"%1\" não existe").arg(dbFile));
    // The ".part" file sits beside the target, so the rename below stays within one directory.
    const QString part = target + QStringLiteral(".part");
    // Removes a partial file left by an earlier failed run, so the copy starts from an empty file.
    QFile::remove(part);
    QDir().mkpath(QFileInfo(target).absolutePath());
    {
        Connection source = open(dbFile, SQLITE_OPEN_READONLY);
        Connection copy = open(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup *backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
        if (!backup)
            fail(QStringLiteral("não foi possível começar"), copy.get());
        // All pages in one step: one read transaction, so the copy is one snapshot.
        int rc = sqlite3_backup_step(backup, -1);
        // Retries a busy or locked source up to 100 times, 100 ms apart, which is about 10 s on
        // top of the busy time-out.
        for (int tries = 0; (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && tries < 100; ++tries) {
            sqlite3_sleep(100);
            rc = sqlite3_backup_step(backup, -1);
        }
        const int finished = sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE || finished != SQLITE_OK) {
            // The copy is closed before its file is removed.
            copy.reset();
            QFile::remove(part);
            fail(QStringLiteral("a cópia não terminou"), source.get());
        }
        sqlite3_stmt *check = nullptr;
        sqlite3_prepare_v2(copy.get(), "PRAGMA integrity_check", -1, &check, nullptr);
        // integrity_check returns the single row "ok" only when it finds no problem.
        const bool intact =
            check && sqlite3_step(check) == SQLITE_ROW &&
            qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
        if (!intact) {
            copy.reset();
            QFile::remove(part);
            throw Exception(
                QStringLiteral("Cópia de segurança: a cópia não passou na verificação"));
        }
    }
    // rename(2) replaces the earlier backup in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) !=
        0) {
        QFile::remove(part);
        throw Exception(
            QStringLiteral("Cópia de segurança: não foi possível gravar \"%1\"").arg(target));
    }
}

} // namespace tavo::server
