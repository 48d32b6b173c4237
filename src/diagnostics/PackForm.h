#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QAction;
class QKeyEvent;
class QMenu;
class QTimer;
class QTreeWidget;

namespace tavo {

// "Package Information": a diagnostic window whose tree entries are file paths or
// patterns, with commands to open an entry's folder or copy its files next to the
// executable. It shows up minimized and closes itself on its timer's first tick.
class TFrmPKG : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPKG(QWidget *parent = nullptr);
    ~TFrmPKG() override;

    QTreeWidget *TreeView1;
    QMenu *PopupMenu1;
    QAction *IrnaPasta1;
    QAction *CopiarparaoDiretorio1;
    QAction *CopiarparaoDiretorioBPL1;
    QTimer *Timer1;

    void FormShow();
    void Timer1Timer();
    // Returns true when the key was used (Esc closes the window).
    bool FormKeyPress(QKeyEvent *event);
    void IrnaPasta1Click();
    void CopiarparaoDiretorio1Click();
    void CopiarparaoDiretorioBPL1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The selected entry's text; empty optional when nothing is selected.
    std::optional<QString> selectedEntry() const;
    void copySelectedTo(const QString &destination);
};

// The one instance while it exists, else null.
extern TFrmPKG *FrmPKG;

// Everything up to and including the last '/'; empty when there is none.
QString folderPart(const QString &path);

// Copies every file matching `pattern` (a folder and a name that may hold '*' and '?')
// into the folder `destination` (ending with '/'), replacing files of the same name.
// Folders among the matches are skipped; the destination folder is not created.
// Stops at the first failed copy and returns false; true otherwise, also when nothing matched.
bool CopiaArquivos(const QString &pattern, const QString &destination);

// Asks the desktop to open `folder` in its file manager; true when it accepted.
bool AbrePasta(const QString &folder);

} // namespace tavo
