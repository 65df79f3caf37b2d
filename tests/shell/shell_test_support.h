// What the window tests share: the recording services, a store, the context
// of the windows, a folder of files, and scripted scenes for modal windows.
#pragma once

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>

#include <ostream>

#include <gtest/gtest.h>

#include "decode/telemetry_store.h"
#include "shell/services/shell_context.h"
#include "shell/ui/recording_ui.h"

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace mrv::testing {

// The help window's sample lines.
inline const char kLine0[] = "HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF";
inline const char kLine1[] = "HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F";
inline const char kLine2[] = "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F";

// Writes `bytes` into `path`, creating folders on the way.
inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A telemetry file of `lines`, each ended by CR LF.
inline QByteArray TelemetryText(std::initializer_list<const char*> lines) {
  QByteArray text;
  for (const char* line : lines) text += QByteArray(line) + "\r\n";
  return text;
}

// Modal windows act as the scenes say, one scene per showing, in order.
class Script {
 public:
  using Scene = std::function<void(QDialog&)>;
  explicit Script(ui::RecordingUi& ui) : ui_(ui) {
    ui_.scene = [this](QDialog& window) { Play(window); };
  }
  ~Script() { ui_.scene = nullptr; }
  Script& Then(Scene scene) {
    scenes_.push_back(std::move(scene));
    return *this;
  }
  // A scene for a window of type T; another window fails the test and closes.
  template <class T>
  Script& Then(std::function<void(T&)> scene) {
    return Then(Scene([scene = std::move(scene)](QDialog& window) {
      T* typed = qobject_cast<T*>(&window);
      if (!typed) {
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        window.reject();
        return;
      }
      scene(*typed);
    }));
  }
  bool Done() const { return scenes_.empty(); }

 private:
  void Play(QDialog& window) {
    if (scenes_.empty()) {
      ADD_FAILURE() << "no scene for " << window.objectName().toStdString();
      window.reject();
      return;
    }
    Scene scene = std::move(scenes_.front());
    scenes_.pop_front();
    scene(window);
  }
  ui::RecordingUi& ui_;
  std::deque<Scene> scenes_;
};

// A click (or double-click) on the list entry whose text is `text`.
inline bool ClickEntry(QListWidget* list, const QString& text, bool twice = false) {
  const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
  if (found.isEmpty()) {
    ADD_FAILURE() << "no entry " << text.toStdString();
    return false;
  }
  list->scrollToItem(found.front());
  const QPoint at = list->visualItemRect(found.front()).center();
  if (twice) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  } else {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  }
  return true;
}

inline QStringList Entries(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

// The recording services, a store, the context, a temporary folder as the
// current directory, restored afterwards.
class ShellFixture : public ::testing::Test {
 protected:
  ShellFixture() : context(ui, store), home(QDir::currentPath()) {
    dir = QDir(folder.path()).canonicalPath();
    QDir::setCurrent(dir);
  }
  ~ShellFixture() override { QDir::setCurrent(home); }

  QString Path(const QString& name) const { return dir + QLatin1Char('/') + name; }

  ui::RecordingUi ui;
  TelemetryStore store;
  ShellContext context;
  QTemporaryDir folder;
  QString dir;

 private:
  QString home;
};

}  // namespace mrv::testing
