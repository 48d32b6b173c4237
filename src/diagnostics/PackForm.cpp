/*
 * A window shows a tree whose entry text is a file path or path pattern. Its context menu opens
 * the entry's folder or copies the matching files into the executable's folder or its BPL
 * subfolder. A show made from code starts a 5 ms timer whose single tick closes the window; Escape
 * also closes it. FrmPKG points at the live instance. CopiaArquivos splits the pattern into folder
 * and name, lists the matches and copies each one through a temporary file, stopping at the first
 * failure.
 */
#include "diagnostics/PackForm.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/ShellOpen.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo {

// The constructor sets this, and the destructor clears it only while it still points at that
// instance.
TFrmPKG *FrmPKG = nullptr;

namespace {

const QString successText = QStringLiteral("Arquivo copiado com sucesso.");

// Windows patterns to QDir name filters: "*.*" means every name, dotted or not, and
// '[' is an ordinary character in a Windows name.
QString nameFilterOf(const QString &namePattern)
{
    if (namePattern == QLatin1String("*.*"))
        return QStringLiteral("*");
    QString filter = namePattern;
    filter.replace(QLatin1Char('['), QLatin1String("[[]"));
    return filter;
}

// Copies `source` to `target` through a temporary file beside the target, which takes the
// target's place only once the whole file is there: a copy that fails half-way leaves a file
// already at `target` as it was.
bool copyReplacing(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    // With the fallback off, a target folder where no temporary file can be made fails the open,
    // rather than writing straight into the target.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, qint64(sizeof buffer));
        // A read of zero bytes marks the end of the source.
        if (n == 0)
            break;
        // A read error or a short write discards the temporary file, so the target is left
        // untouched.
        if (n < 0 || out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    // The temporary file replaces the target only on commit.
    if (!out.commit())
        return false;
    // The source's permissions are applied after the commit. Their result does not affect the
    // return value.
    QFile::setPermissions(target, in.permissions());
    return true;
}

} // namespace

TFrmPKG::TFrmPKG(QWidget *parent)
    : QDialog(parent), TreeView1(new QTreeWidget(this)), PopupMenu1(new QMenu(this)),
      IrnaPasta1(PopupMenu1->addAction(QStringLiteral("Ir na Pasta"))),
      CopiarparaoDiretorio1(
          PopupMenu1->addAction(QStringLiteral("Copiar para o Diretorio do (EXE)"))),
      CopiarparaoDiretorioBPL1(
          PopupMenu1->addAction(QStringLiteral("Copiar para o Diretorio (BPL)"))),
      Timer1(new QTimer(this))
{
    FrmPKG = this;
    setObjectName(QStringLiteral("FrmPKG"));
    setWindowTitle(QStringLiteral("Package Information"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, mapped from the tree's viewport coordinates to the
    // screen.
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TreeView1);

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    IrnaPasta1->setObjectName(QStringLiteral("IrnaPasta1"));
    CopiarparaoDiretorio1->setObjectName(QStringLiteral("CopiarparaoDiretorio1"));
    CopiarparaoDiretorioBPL1->setObjectName(QStringLiteral("CopiarparaoDiretorioBPL1"));
    connect(IrnaPasta1, &QAction::triggered, this, &TFrmPKG::IrnaPasta1Click);
    connect(CopiarparaoDiretorio1, &QAction::triggered, this, &TFrmPKG::CopiarparaoDiretorio1Click);
    connect(CopiarparaoDiretorioBPL1, &QAction::triggered, this,
            &TFrmPKG::CopiarparaoDiretorioBPL1Click);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    // At 5 ms, the window closes almost as soon as it is shown.
    Timer1->setInterval(5);
    connect(Timer1, &QTimer::timeout, this, &TFrmPKG::Timer1Timer);

    // Key preview: the window sees key presses before the tree does.
    TreeView1->installEventFilter(this);
    // The filter on the window itself catches Escape when the tree does not have focus.
    installEventFilter(this);

    resize(506, 371);
    // The window is centred on the primary screen's free area, if there is a primary screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    setWindowState(Qt::WindowMinimized);
}

TFrmPKG::~TFrmPKG()
{
    if (FrmPKG == this)
        FrmPKG = nullptr;
}

// Only a show made from code starts the timer. A spontaneous show, sent by the window system, does
// not.
void TFrmPKG::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmPKG::FormShow()
{
    Timer1->start();
}

// Stopping first makes the tick a single one for each show.
void TFrmPKG::Timer1Timer()
{
    Timer1->stop();
    close();
}

bool TFrmPKG::eventFilter(QObject *watched, QEvent *event)
{
    // Escape is consumed here, before the tree or the window handles it.
    if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TFrmPKG::FormKeyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    close();
    return true;
}

// The current item counts only if it is also selected. Its column 0 text is the path or pattern.
std::optional<QString> TFrmPKG::selectedEntry() const
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item || !item->isSelected())
        return std::nullopt;
    return item->text(0);
}

void TFrmPKG::IrnaPasta1Click()
{
    if (const auto entry = selectedEntry())
        AbrePasta(folderPart(*entry));
}

// Success is announced. A failure passes silently.
void TFrmPKG::copySelectedTo(const QString &destination)
{
    const auto entry = selectedEntry();
    if (!entry)
        return;
    if (CopiaArquivos(*entry, destination))
        Application::showMessage(successText);
}

void TFrmPKG::CopiarparaoDiretorio1Click()
{
    copySelectedTo(Application::exeFolder());
}

void TFrmPKG::CopiarparaoDiretorioBPL1Click()
{
    // CopiaArquivos keeps only the folder part of the destination, so the trailing slash matters:
    // "<exe folder>BPL/" keeps its BPL folder.
    copySelectedTo(Application::exeFolder() + QStringLiteral("BPL/"));
}

// The result keeps the trailing slash: "C:/pkg/a.bpl" gives "C:/pkg/". A path without any '/'
// gives an empty string, since lastIndexOf returns -1.
QString folderPart(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool CopiaArquivos(const QString &pattern, const QString &destination)
{
    const QString sourceFolder = folderPart(pattern);
    const QString namePattern = pattern.mid(sourceFolder.size());
    const QString targetFolder = folderPart(destination);
    if (namePattern.isEmpty())
        return true; // a folder alone names no file: nothing matches

    const QDir dir(sourceFolder.isEmpty() ? QStringLiteral(".") : sourceFolder);
    // Hidden and system files are included, and the unsorted order decides which copy runs first.
    const QStringList matches = dir.entryList(
        {nameFilterOf(namePattern)},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);

    for (const QString &name : matches) {
        const QString source = sourceFolder + name;
        // Subfolders that match the pattern are skipped; only files are copied.
        if (QFileInfo(source).isDir())
            continue;
        const QString target = targetFolder + name;
        const QFileInfo targetInfo(target);
        // A file never replaces itself; the copy fails instead.
        if (targetInfo.exists() &&
            targetInfo.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
            return false;
        if (!copyReplacing(source, target))
            return false;
    }
    return true;
}

bool AbrePasta(const QString &folder)
{
    return shellOpen(folder);
}

} // namespace tavo
