#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace tavo::test {

// What became of a modal dialog that a test expected.
struct ModalOutcome
{
    bool seen = false;      // the action ran on it
    bool leftOpen = false;  // the action did not close it; it was rejected so the test goes on
    bool cancelled = false; // set by the test: stop waiting for a dialog
};

// Runs `action` on the next modal dialog as soon as it is up (the code under test is blocked
// in its exec()). A dialog the action leaves open is rejected after a while, so that a
// faulty dialog fails the test instead of hanging it.
inline std::shared_ptr<ModalOutcome> onModalDialog(std::function<void(QDialog *)> action)
{
    auto outcome = std::make_shared<ModalOutcome>();
    auto *poll = new QTimer;
    poll->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (outcome->cancelled) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        if (!dialog) {
            if (++*tries > 500)
                poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        outcome->seen = true;
        action(dialog);
        if (dialog->isVisible()) {
            QTimer::singleShot(3000, dialog, [dialog, outcome] {
                if (dialog->isVisible()) {
                    outcome->leftOpen = true;
                    dialog->reject();
                }
            });
        }
    });
    poll->start();
    return outcome;
}

} // namespace tavo::test
