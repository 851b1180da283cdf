// A second X client for the drag and drop tests: a plain Qt window that either starts a drag
// of the data it is given, or takes a drop the way a file manager does and reports what it
// received. It speaks on standard output, one line per fact, so that the test can follow it:
//
//   x11_drag_peer source [--text TEXT] [--file PATH]... [--place X,Y,W,H]
//     Pressing the left button in the window and moving past the drag threshold drags the
//     text (text/plain) and the files (text/uri-list), allowing copy, move and link.
//     Prints "ready", then "result N" with the action the drag ended in (0 none, 1 copy,
//     2 move, 4 link); it stays, serving the data, until it is ended.
//   x11_drag_peer target [--action copy|move|link] [--place X,Y,W,H]
//     Accepts drags that carry text/uri-list, with the action given (copy when none is).
//     Prints "ready", "enter POSSIBLE PROPOSED" with the actions the drag offers when it
//     enters, then for the drop "drop N" with the action taken, "name NAME" and
//     "bytes HEX" for each local file it received (read at once, as a file manager copies it),
//     and ends.

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

void Say(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class TSourceWindow : public QWidget {
public:
  TSourceWindow(QString text, QList<QUrl> urls) : FText(std::move(text)), FUrls(std::move(urls)) {}

protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) FPress = e->position().toPoint();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (FDragged || !(e->buttons() & Qt::LeftButton)) return;
    if ((e->position().toPoint() - FPress).manhattanLength() < QApplication::startDragDistance()) return;
    FDragged = true;
    auto* data = new QMimeData;
    if (!FUrls.isEmpty()) data->setUrls(FUrls);
    if (!FText.isNull()) data->setText(FText);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    // The target may fetch the data after the drag has ended: the window stays until the
    // test ends it.
    Say(QStringLiteral("result %1").arg(int(action)));
  }

private:
  QString FText;
  QList<QUrl> FUrls;
  QPoint FPress;
  bool FDragged = false;
};

class TTargetWindow : public QWidget {
public:
  explicit TTargetWindow(Qt::DropAction action) : FAction(action) { setAcceptDrops(true); }

protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    Say(QStringLiteral("enter %1 %2").arg(int(e->possibleActions())).arg(int(e->proposedAction())));
    Answer(e);
  }
  void dragMoveEvent(QDragMoveEvent* e) override { Answer(e); }
  void dropEvent(QDropEvent* e) override {
    if (!e->mimeData()->hasUrls()) {
      e->ignore();
      return;
    }
    e->setDropAction(FAction);
    e->accept();
    Say(QStringLiteral("drop %1").arg(int(FAction)));
    for (const QUrl& url : e->mimeData()->urls()) {
      if (!url.isLocalFile()) continue;
      QFile file(url.toLocalFile());
      if (!file.open(QIODevice::ReadOnly)) {
        Say(QStringLiteral("unreadable %1").arg(url.toLocalFile()));
        continue;
      }
      Say(QStringLiteral("name %1").arg(QFileInfo(file.fileName()).fileName()));
      Say(QStringLiteral("bytes %1").arg(QString::fromLatin1(file.readAll().toHex())));
    }
    QTimer::singleShot(0, qApp, &QApplication::quit);
  }

private:
  void Answer(QDropEvent* e) {
    if (!e->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
      e->ignore();
      return;
    }
    e->setDropAction(FAction);
    e->accept();
  }

  Qt::DropAction FAction;
};

int Usage() {
  std::fputs(
      "usage: x11_drag_peer source [--text TEXT] [--file PATH]... [--place X,Y,W,H]\n"
      "       x11_drag_peer target [--action copy|move|link] [--place X,Y,W,H]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments().mid(1);
  if (args.isEmpty()) return Usage();
  const QString mode = args[0];
  QString text;
  QList<QUrl> urls;
  Qt::DropAction action = Qt::CopyAction;
  QRect geometry(0, 0, 300, 200);
  for (int i = 1; i + 1 < args.size(); i += 2) {
    const QString& name = args[i];
    const QString& value = args[i + 1];
    if (name == QLatin1String("--text")) {
      text = value;
    } else if (name == QLatin1String("--file")) {
      urls << QUrl::fromLocalFile(value);
    } else if (name == QLatin1String("--action")) {
      action = value == QLatin1String("move")   ? Qt::MoveAction
               : value == QLatin1String("link") ? Qt::LinkAction
                                                : Qt::CopyAction;
    } else if (name == QLatin1String("--place")) {
      const QStringList v = value.split(QLatin1Char(','));
      if (v.size() != 4) return Usage();
      geometry = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
    } else {
      return Usage();
    }
  }
  if (args.size() % 2 == 0) return Usage();

  std::unique_ptr<QWidget> window;
  if (mode == QLatin1String("source"))
    window = std::make_unique<TSourceWindow>(text, urls);
  else if (mode == QLatin1String("target"))
    window = std::make_unique<TTargetWindow>(action);
  else
    return Usage();
  window->setWindowTitle(QStringLiteral("vexa drag peer %1").arg(mode));
  window->setGeometry(geometry);
  window->show();
  // Ready once the window is on the screen where the test will point.
  QTimer ready;
  ready.setInterval(20);
  QObject::connect(&ready, &QTimer::timeout, [&] {
    if (!window->windowHandle() || !window->windowHandle()->isExposed()) return;
    ready.stop();
    Say(QStringLiteral("ready"));
  });
  ready.start();
  return app.exec();
}
