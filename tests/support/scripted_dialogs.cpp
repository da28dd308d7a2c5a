/*
 * Answers the program's dialogs from a script that the test writes beforehand. expect queues
 * steps, each tagged with a kind; each request the program makes through the seam is recorded in
 * asked_ and consumed by the step at the front of the queue. A request whose kind does not match
 * the front step becomes a failure and gets an invalid answer, and each override turns that into a
 * fixed default. Steps must therefore be queued in the order the program will ask.
 */
#include "tests/support/scripted_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace wbtest {

ScriptedDialogs::ScriptedDialogs() {
  // Installing the seam replaces whichever one was in place before.
  wb::setDialogSeam(this);
  // Second guard: a modal window that bypassed the seam would hang the test.
  watchdog_.setInterval(500);
  // Every 500 ms, any modal window still active is recorded as a failure and closed.
  QObject::connect(&watchdog_, &QTimer::timeout, [this] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      failures_ << QStringLiteral("unexpected modal window %1").arg(w->objectName());
      w->close();
    }
  });
  watchdog_.start();
}

ScriptedDialogs::~ScriptedDialogs() {
  // A seam made after this one (the next test's) stays in place.
  if (&wb::dialogs() == this) wb::setDialogSeam(nullptr);
}

void ScriptedDialogs::expect(const QString& kind, Step step) {
  steps_.emplace_back(kind, std::move(step));
}

namespace {
// The button is found by object name and clicked only when it is not hidden. The dialog's result
// is returned either way, so it is left unchanged when the button is missing or hidden.
QVariant pressButton(Request& r, const char* name) {
  if (auto* b = r.dialog->findChild<QPushButton*>(QString::fromUtf8(name))) {
    if (!b->isHidden()) b->click();
  }
  return r.dialog->result();
}
}  // namespace

void ScriptedDialogs::confirmOk() {
  expect(QStringLiteral("modal"), [](Request& r) { return pressButton(r, "确定按钮"); });
}
void ScriptedDialogs::confirmCancel() {
  expect(QStringLiteral("modal"), [](Request& r) { return pressButton(r, "取消按钮"); });
}
void ScriptedDialogs::confirmClose() {
  expect(QStringLiteral("modal"), [](Request& r) {
    // Rejecting closes the dialog the way the title bar's close does, and it sets the result to
    // Rejected.
    r.dialog->reject();
    return QVariant(r.dialog->result());
  });
}
void ScriptedDialogs::pressThenAnswer(const QString& button, std::function<void(QDialog*)> look,
                                      bool ok) {
  expect(QStringLiteral("modal"), [button, look, ok](Request& r) {
    auto* b = r.dialog->findChild<QPushButton*>(button);
    // The extra button is pressed only when it is visible and enabled. look then inspects the
    // dialog before it is answered with OK or Cancel.
    if (b && !b->isHidden() && b->isEnabled()) b->click();
    look(r.dialog);
    return pressButton(r, ok ? "确定按钮" : "取消按钮");
  });
}
void ScriptedDialogs::message(int button) {
  expect(QStringLiteral("message"), [button](Request&) { return QVariant(button); });
}
void ScriptedDialogs::chooseFile(const QString& kind, const QString& path) {
  expect(kind, [path](Request&) { return QVariant(path); });
}
void ScriptedDialogs::modal(const QString& name, std::function<void(QDialog*)> act) {
  expect(QStringLiteral("modal"), [name, act](Request& r) {
    // A window with another name still uses up this step but answers Rejected without running act.
    if (r.name != name) return QVariant(QDialog::Rejected);
    act(r.dialog);
    return QVariant(r.dialog->result());
  });
}

void ScriptedDialogs::pressEnter(const QString& kind) {
  expect(kind, [kind](Request& r) {
    QDialog* window = r.dialog;
    // The window is shown and events are processed so that it has a focus widget to receive the
    // key.
    window->show();
    QApplication::processEvents();
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(focus, Qt::Key_Return);
    if (window->isVisible()) window->hide();  // Enter answered nothing
    if (kind == QLatin1String("message")) {
      // For message requests the dialog is the QMessageBox built in messageBox, so the cast holds.
      // If Enter pressed no button, the answer is NoButton.
      auto* box = static_cast<QMessageBox*>(window);
      return QVariant(box->clickedButton() ? int(box->standardButton(box->clickedButton()))
                                           : int(QMessageBox::NoButton));
    }
    return QVariant(window->result());
  });
}

QStringList ScriptedDialogs::texts() const {
  QStringList t;
  for (const Request& r : asked_) t << r.text;
  return t;
}

QString ScriptedDialogs::lastText() const {
  return asked_.isEmpty() ? QString() : asked_.last().text;
}

QVariant ScriptedDialogs::answer(Request request) {
  asked_ << request;
  // Every request is recorded before it is checked, so texts() also includes unexpected ones.
  if (steps_.empty() || steps_.front().first != request.kind) {
    failures_
        << QStringLiteral("unexpected %1 \"%2\": %3").arg(request.kind, request.name, request.text);
    return {};
  }
  // The step is taken off the queue before it runs, so a nested dialog that the step opens is
  // matched against the next step.
  Step step = std::move(steps_.front().second);
  steps_.pop_front();
  // A step may open further dialogs, which grow the record: work on a copy.
  return step(request);
}

int ScriptedDialogs::runModal(QDialog* dialog, const QString& name) {
  Request r{QStringLiteral("modal"), name, QString(), dialog};
  // The text comes only from a label named 透明标签; if there is none, the request's text stays empty.
  if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("透明标签"))) r.text = label->text();
  const QVariant v = answer(r);
  // An unexpected modal window is answered Rejected.
  return v.isValid() ? v.toInt() : QDialog::Rejected;
}

int ScriptedDialogs::messageBox(QWidget* parent, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                QMessageBox::StandardButton enter) {
  // The box the program would show, for a step that acts on it.
  const std::unique_ptr<QMessageBox> box =
      wb::makeMessageBox(parent, title, text, buttons, icon, enter);
  const QVariant v = answer({QStringLiteral("message"), title, text, box.get(), parent});
  if (v.isValid()) return v.toInt();
  // With no valid answer, the box answers Cancel when Cancel is offered and Ok otherwise.
  return (buttons & QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
}

QString ScriptedDialogs::openFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString&) {
  // The folder the dialog would open in is carried as the request's text. An unexpected request
  // answers an empty path.
  return answer({QStringLiteral("open"), caption, dir, nullptr}).toString();
}
QString ScriptedDialogs::saveFileName(QWidget*, const QString& caption, const QString& dir,
                                      const QString&) {
  return answer({QStringLiteral("save"), caption, dir, nullptr}).toString();
}
QString ScriptedDialogs::existingDirectory(QWidget*, const QString& caption, const QString& dir) {
  return answer({QStringLiteral("folder"), caption, dir, nullptr}).toString();
}
bool ScriptedDialogs::printDialog(QWidget*, QPrinter*) {
  // An unexpected print dialog gives false, as if cancelled.
  return answer({QStringLiteral("print"), QString(), QString(), nullptr}).toBool();
}
bool ScriptedDialogs::openUrl(const QString& url) {
  const QVariant v = answer({QStringLiteral("url"), QString(), url, nullptr});
  // An unexpected link counts as opened.
  return !v.isValid() || v.toBool();
}

}  // namespace wbtest
