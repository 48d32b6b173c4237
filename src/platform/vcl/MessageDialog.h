#pragma once

#include <QFlags>
#include <QString>

namespace tavo {

// The system's texts break lines the Windows way, with a lone carriage return, which Qt does
// not take for a line break (in a message box, a label or a tooltip): this gives Qt's.
QString qtLineBreaks(const QString &text);

// What a message is about; decides the dialog's icon and, for the msg component, its caption.
enum class MsgKind {
    Warning,      // "Atenção"
    Error,        // "Erro"
    Information,  // "Informação"
    Confirmation, // "Confirmação"
    Plain,        // no icon; the caller gives the caption (the plain message box)
};

enum class MsgButton {
    None = 0x0000, // no button pressed (dialog dismissed)
    OK = 0x0001,
    Cancel = 0x0002,
    Yes = 0x0004,
    No = 0x0008,
    Abort = 0x0010,
    Retry = 0x0020,
    Ignore = 0x0040,
    YesToAll = 0x0080,
    NoToAll = 0x0100,
    Close = 0x0200,
};
Q_DECLARE_FLAGS(MsgButtons, MsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgButtons)

// Who asked: the msg component of a window or data module, or the platform's own
// message box (default error handler, plain messages).
enum class MsgSource { MsgComponent, PlatformMessageBox };

// One question put to the user. Lines of `text` are separated by '\r'.
struct MessageRequest
{
    MsgSource source = MsgSource::MsgComponent;
    MsgKind kind = MsgKind::Information;
    QString caption;
    QString text;
    MsgButtons buttons = MsgButton::OK;
};

// The one process-wide place where messages reach the user. The default shows a modal,
// screen-centred QMessageBox; tests install a recorder that answers without showing anything.
class MessageBackend
{
public:
    virtual ~MessageBackend() = default;
    // Returns the button the user pressed.
    virtual MsgButton ask(const MessageRequest &request) = 0;

    static MessageBackend &current();
    // Installs `backend` (not owned; nullptr restores the default) and returns the one it replaces.
    static MessageBackend *install(MessageBackend *backend);
};

// The caption the msg component gives a kind ("Erro", "Informação", ...).
QString msgCaption(MsgKind kind);

// The msg component: shows a text with the kind's icon and caption, returns the button pressed.
class TMsgDialog
{
public:
    MsgButton Execute(MsgKind kind, const QString &text, MsgButtons buttons = MsgButton::OK) const;
};

// The platform's own message box, captioned by the caller (usually the application title).
MsgButton platformMessageBox(const QString &text, const QString &caption, MsgKind kind,
                             MsgButtons buttons = MsgButton::OK);

} // namespace tavo
