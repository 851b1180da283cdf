/*
 * Makes a widget a drop target for local files by installing itself as that widget's event filter.
 * Drags carrying at least one local file URL are accepted as copies; a drop stores the files in
 * FFiles and passes them with the drop point to OnDrop. Detaching restores the widget's earlier
 * acceptDrops setting.
 */
#include "platform/components/FileDrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/Forms.h"

namespace vexa {

TJvDragDrop::~TJvDragDrop() { SetDropTarget(nullptr); }

void TJvDragDrop::SetDropTarget(QWidget* target) {
  if (target == FTarget) return;
  if (FTarget) {
    FTarget->removeEventFilter(this);
    FTarget->setAcceptDrops(FTargetAcceptedDrops);
  }
  FTarget = target;
  if (FTarget) {
    FTargetAcceptedDrops = FTarget->acceptDrops();
    FTarget->setAcceptDrops(true);
    FTarget->installEventFilter(this);
  }
}

QStringList TJvDragDrop::LocalFiles(const QMimeData* data) {
  QStringList out;
  if (!data || !data->hasUrls()) return out;
  for (const QUrl& url : data->urls()) {
    // URLs that are not local files are left out; null data or data without URLs gives an empty
    // list.
    if (url.isLocalFile()) out << url.toLocalFile();
  }
  return out;
}

bool TJvDragDrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FTarget) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDropEvent*>(event);
      if (AcceptDrag && !LocalFiles(e->mimeData()).isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
      } else {
        e->ignore();
      }
      // Returning true consumes the drag event, so the target's own drag handlers never see it,
      // whether accepted or not.
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const QStringList files = LocalFiles(e->mimeData());
      if (!AcceptDrag || files.isEmpty()) {
        e->ignore();
        return true;
      }
      e->setDropAction(Qt::CopyAction);
      e->accept();
      FFiles = files;
      Guarded([&] {
        if (OnDrop) OnDrop(this, e->position().toPoint(), files);
      });
      return true;
    }
    default: return QObject::eventFilter(watched, event);
  }
}

}  // namespace vexa
