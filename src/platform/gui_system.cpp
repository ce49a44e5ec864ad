// Start-up, the application title, the desktop size and the modal message boxes.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <vector>

#include "platform/gui_private.h"

namespace {

// These live for the rest of the process and are never freed. SetAppTitle can create g_title too,
// so a title may be set before InitGui runs.
int g_argc = 0;
std::vector<char*>* g_argv = nullptr;
QApplication* g_app = nullptr;
std::u16string* g_title = nullptr;

int ShowBox(const QString& text, bool serious, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton preferred) {
  // The QPointer turns null if the focused widget is destroyed while the box is open, so focus
  // goes back only to a widget that still exists.
  QPointer<QWidget> focus = QApplication::focusWidget();
  QMessageBox box(serious ? QMessageBox::Warning : QMessageBox::Information, ToQ(AppTitle()), text,
                  buttons, OwnerWindow());
  // Plain text keeps the message from being read as rich-text markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(preferred);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
  const auto* clicked = box.clickedButton();
  // If no button was clicked, the answer is NoButton.
  const int answer = clicked ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton;
  if (focus) {
    focus->activateWindow();
    focus->setFocus();
  }
  return answer;
}

}  // namespace

void InitGui(int& argc, char** argv) {
  // Later calls do nothing, so only one QApplication is ever made.
  if (g_app) return;
  // QApplication keeps references to argc and argv: hand it copies that live for good.
  g_argc = argc;
  g_argv = new std::vector<char*>(argv, argv + argc);
  g_argv->push_back(nullptr);
  g_app = new QApplication(g_argc, g_argv->data());
  // Closing the last window does not end the event loop.
  QApplication::setQuitOnLastWindowClosed(false);
  g_title = new std::u16string;
}

bool EnterExecutableFolder() {
  return QDir::setCurrent(QCoreApplication::applicationDirPath());
}

void SetAppTitle(const std::u16string& title) {
  if (!g_title) g_title = new std::u16string;
  *g_title = title;
}

std::u16string AppTitle() {
  return g_title ? *g_title : std::u16string();
}

int DesktopWidth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int DesktopHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

void Notify(const std::u16string& text, bool serious) {
  ShowBox(ToQ(text), serious, QMessageBox::Ok, QMessageBox::Ok);
}

int Proceed(const std::u16string& text, bool serious) {
  const int answer =
      ShowBox(ToQ(text), serious, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
              QMessageBox::Yes);
  // Cancel, or a box closed without a button, gives -1.
  if (answer == QMessageBox::Yes) return 1;
  if (answer == QMessageBox::No) return 0;
  return -1;
}
