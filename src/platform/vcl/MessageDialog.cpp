#include "platform/vcl/MessageDialog.h"

#include <QMessageBox>

namespace tavo {

QString qtLineBreaks(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

namespace {

constexpr MsgButton allButtons[] = {
    MsgButton::OK,    MsgButton::Cancel, MsgButton::Yes,      MsgButton::No,      MsgButton::Abort,
    MsgButton::Retry, MsgButton::Ignore, MsgButton::YesToAll, MsgButton::NoToAll, MsgButton::Close,
};

QMessageBox::StandardButton toStandard(MsgButton button)
{
    switch (button) {
    case MsgButton::OK:
        return QMessageBox::Ok;
    case MsgButton::Cancel:
        return QMessageBox::Cancel;
    case MsgButton::Yes:
        return QMessageBox::Yes;
    case MsgButton::No:
        return QMessageBox::No;
    case MsgButton::Abort:
        return QMessageBox::Abort;
    case MsgButton::Retry:
        return QMessageBox::Retry;
    case MsgButton::Ignore:
        return QMessageBox::Ignore;
    case MsgButton::YesToAll:
        return QMessageBox::YesToAll;
    case MsgButton::NoToAll:
        return QMessageBox::NoToAll;
    case MsgButton::Close:
        return QMessageBox::Close;
    case MsgButton::None:
        break;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon iconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Confirmation:
        return QMessageBox::Question;
    case MsgKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

class QMessageBoxBackend final : public MessageBackend
{
public:
    MsgButton ask(const MessageRequest &request) override
    {
        const QString text = qtLineBreaks(request.text);

        // No parent: the box is centred on the screen, not on a window.
        QMessageBox box(iconOf(request.kind), request.caption, text);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        MsgButtons buttons = request.buttons ? request.buttons : MsgButtons(MsgButton::OK);
        for (MsgButton b : allButtons) {
            if (buttons.testFlag(b))
                box.addButton(toStandard(b));
        }
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        for (MsgButton b : allButtons) {
            if (clicked && box.standardButton(clicked) == toStandard(b))
                return b;
        }
        return MsgButton::None;
    }
};

MessageBackend *installedBackend = nullptr;

MsgButton ask(MsgSource source, MsgKind kind, const QString &caption, const QString &text,
              MsgButtons buttons)
{
    return MessageBackend::current().ask(MessageRequest{source, kind, caption, text, buttons});
}

} // namespace

MessageBackend &MessageBackend::current()
{
    static QMessageBoxBackend defaultBackend;
    return installedBackend ? *installedBackend : defaultBackend;
}

MessageBackend *MessageBackend::install(MessageBackend *backend)
{
    MessageBackend *previous = installedBackend;
    installedBackend = backend;
    return previous;
}

QString msgCaption(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QStringLiteral("Atenção");
    case MsgKind::Error:
        return QStringLiteral("Erro");
    case MsgKind::Information:
        return QStringLiteral("Informação");
    case MsgKind::Confirmation:
        return QStringLiteral("Confirmação");
    case MsgKind::Plain:
        break;
    }
    return QString();
}

MsgButton TMsgDialog::Execute(MsgKind kind, const QString &text, MsgButtons buttons) const
{
    return ask(MsgSource::MsgComponent, kind, msgCaption(kind), text, buttons);
}

MsgButton platformMessageBox(const QString &text, const QString &caption, MsgKind kind,
                             MsgButtons buttons)
{
    return ask(MsgSource::PlatformMessageBox, kind, caption, text, buttons);
}

} // namespace tavo
