// OLE drag and drop on Qt's: a registered widget's drag events reach its IDropTarget with the
// key state, screen point and effects of the drag; DoDragDrop offers a data object through a
// QMimeData (with its virtual file as a real file for file managers), asks the drop source
// about Escape, and maps the action the drag ended in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

#include "OleTestSupport.h"
#include "platform/OleDragDrop.h"
#include "platform/OleMimeData.h"

using namespace vexa;

namespace {

// A drop target that writes down every call and answers as it is told.
class TRecordingTarget : public TInterfacedObject<IDropTarget> {
public:
  // One record per interface call. Point is the screen point the bridge passed, and EffectIn is
  // the effect as it came in, before the target overwrites it with Effect. HasData tells whether a
  // data object came with the call, which a DragOver never has.
  struct TCall {
    QString Name;
    uint32_t KeyState = 0;
    POINTL Point{};
    DROPEFFECT EffectIn = 0;
    bool HasData = false;
  };

  // Keeps the data object in Data so tests can read it after the drag and count its references,
  // then answers with Effect and EnterResult.
  HRESULT DragEnter(IDataObject* data, uint32_t keyState, POINTL point, DROPEFFECT& effect) override {
    Calls.push_back({QStringLiteral("enter"), keyState, point, effect, data != nullptr});
    Data = data;
    effect = Effect;
    return EnterResult;
  }
  HRESULT DragOver(uint32_t keyState, POINTL point, DROPEFFECT& effect) override {
    Calls.push_back({QStringLiteral("over"), keyState, point, effect, false});
    effect = Effect;
    return S_OK;
  }
  HRESULT DragLeave() override {
    Calls.push_back({QStringLiteral("leave")});
    return S_OK;
  }
  // Works like DragEnter but always returns S_OK, because EnterResult applies to entering only.
  HRESULT Drop(IDataObject* data, uint32_t keyState, POINTL point, DROPEFFECT& effect) override {
    Calls.push_back({QStringLiteral("drop"), keyState, point, effect, data != nullptr});
    Data = data;
    effect = Effect;
    return S_OK;
  }

  QStringList Names() const {
    QStringList names;
    for (const TCall& call : Calls) names << call.Name;
    return names;
  }

  std::vector<TCall> Calls;
  ComPtr<IDataObject> Data;
  DROPEFFECT Effect = DROPEFFECT_COPY;
  HRESULT EnterResult = S_OK;
};

class OleDropTargetTest : public ::testing::Test {
protected:
  // The window must be exposed before drag events are sent and before points are mapped to the
  // screen. The text put in Data is what the target later reads back as CF_TEXT.
  void SetUp() override {
    Window = std::make_unique<QWidget>();
    Window->resize(200, 100);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Target = MakeComObject<TRecordingTarget>();
    Data.setText(QStringLiteral("dragged"));
  }

  // Sends one drag event of the given type to the window at (20, 30).
  bool Send(QEvent::Type type, Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier, Qt::MouseButtons buttons = Qt::LeftButton) {
    // The point is in window coordinates, and the target must see it mapped to the screen. A leave
    // carries nothing to accept, so it reports true. Every other event reports whether it was
    // accepted and keeps its resulting drop action in LastAction.
    const QPoint at(20, 30);
    if (type == QEvent::DragLeave) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(Window.get(), &leave);
      return true;
    }
    std::unique_ptr<QDropEvent> event;
    // Enter and move events derive from QDropEvent, so one pointer can hold whichever event is
    // built.
    if (type == QEvent::DragEnter)
      event = std::make_unique<QDragEnterEvent>(at, allowed, &Data, buttons, modifiers);
    else if (type == QEvent::DragMove)
      event = std::make_unique<QDragMoveEvent>(at, allowed, &Data, buttons, modifiers);
    else
      event = std::make_unique<QDropEvent>(at, allowed, &Data, buttons, modifiers);
    QApplication::sendEvent(Window.get(), event.get());
    LastAction = event->dropAction();
    return event->isAccepted();
  }

  std::unique_ptr<QWidget> Window;
  ComPtr<TRecordingTarget> Target;
  QMimeData Data;
  Qt::DropAction LastAction = Qt::IgnoreAction;
};

// Each invalid call has its own code: a null window, a null target, revoking an unregistered
// window and registering twice. Registration adds exactly one reference to the target and sets
// acceptDrops. Revoking drops that reference, restores acceptDrops and stops events from reaching
// the target.
TEST_F(OleDropTargetTest, RegistrationIsCheckedAndHoldsTheTargetUntilRevoked) {
  EXPECT_EQ(RegisterDragDrop(nullptr, Target.Get()), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(Window.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(RevokeDragDrop(Window.get()), DRAGDROP_E_NOTREGISTERED);
  EXPECT_FALSE(Window->acceptDrops());

  const uint32_t before = Target->RefCount();
  ASSERT_EQ(RegisterDragDrop(Window.get(), Target.Get()), S_OK);
  EXPECT_TRUE(Window->acceptDrops());
  EXPECT_EQ(RegisteredDropTarget(Window.get()), Target.Get());
  EXPECT_EQ(Target->RefCount(), before + 1);
  EXPECT_EQ(RegisterDragDrop(Window.get(), Target.Get()), DRAGDROP_E_ALREADYREGISTERED);

  EXPECT_EQ(RevokeDragDrop(Window.get()), S_OK);
  EXPECT_FALSE(Window->acceptDrops()) << "as it was before";
  EXPECT_EQ(RegisteredDropTarget(Window.get()), nullptr);
  EXPECT_EQ(Target->RefCount(), before);
  EXPECT_FALSE(Send(QEvent::DragEnter));
  EXPECT_TRUE(Target->Calls.empty());

  // A window that goes gives its target back.
  ASSERT_EQ(RegisterDragDrop(Window.get(), Target.Get()), S_OK);
  // Destroying a registered window returns the reference, just as revoking would.
  Window.reset();
  EXPECT_EQ(Target->RefCount(), before);
}

// Modifiers and buttons become MK_ bits. For example, Control and Alt with both buttons give
// MK_LBUTTON | MK_RBUTTON | MK_CONTROL | MK_ALT, and a drop with neither gives 0. The allowed Qt
// actions become the DROPEFFECT bits passed in, and the point is the screen point of (20, 30).
TEST_F(OleDropTargetTest, DragEventsBecomeCallsWithKeyStateScreenPointAndEffects) {
  ASSERT_EQ(RegisterDragDrop(Window.get(), Target.Get()), S_OK);
  Target->Effect = DROPEFFECT_MOVE;
  EXPECT_TRUE(Send(QEvent::DragEnter, Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier));
  EXPECT_EQ(LastAction, Qt::MoveAction);
  EXPECT_TRUE(Send(QEvent::DragMove, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                   Qt::ControlModifier | Qt::AltModifier, Qt::LeftButton | Qt::RightButton));
  // The leave ends the first drag, so the next enter starts a second drag with its own data.
  Send(QEvent::DragLeave);
  Target->Effect = DROPEFFECT_COPY;
  Send(QEvent::DragEnter);
  EXPECT_TRUE(Send(QEvent::Drop, Qt::CopyAction, Qt::NoModifier, Qt::NoButton));
  EXPECT_EQ(LastAction, Qt::CopyAction);

  ASSERT_EQ(Target->Names(), (QStringList{"enter", "over", "leave", "enter", "drop"}));
  const QPoint screen = Window->mapToGlobal(QPoint(20, 30));
  const auto& calls = Target->Calls;
  EXPECT_EQ(calls[0].KeyState, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(calls[0].EffectIn, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_TRUE(calls[0].HasData);
  EXPECT_EQ(calls[0].Point.x, screen.x());
  EXPECT_EQ(calls[0].Point.y, screen.y());
  EXPECT_EQ(calls[1].KeyState, MK_LBUTTON | MK_RBUTTON | MK_CONTROL | MK_ALT);
  EXPECT_EQ(calls[1].EffectIn, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  EXPECT_EQ(calls[4].KeyState, 0u);
  EXPECT_EQ(calls[4].EffectIn, DROPEFFECT_COPY);
  EXPECT_TRUE(calls[4].HasData);

  // The target sees the dragged text through the MIME mapping.
  ASSERT_TRUE(Target->Data);
  // GetData hands back a global memory block holding the text. The test reads it under GlobalLock
  // and frees the medium with ReleaseStgMedium.
  STGMEDIUM medium;
  ASSERT_EQ(Target->Data->GetData(FORMATETC{CF_TEXT}, medium), S_OK);
  EXPECT_EQ(QByteArray(static_cast<const char*>(GlobalLock(medium.hGlobal))), QByteArray("dragged"));
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(medium);
}

// The target's effect is applied only when the drag allows it. MOVE with only Copy allowed, and
// NONE, leave both the move and the drop unaccepted. The resulting action is compared only for
// accepted events.
TEST_F(OleDropTargetTest, TheTargetsChoiceIsLimitedToTheAllowedActions) {
  ASSERT_EQ(RegisterDragDrop(Window.get(), Target.Get()), S_OK);
  struct {
    DROPEFFECT chosen;
    Qt::DropActions allowed;
    bool accepted;
    Qt::DropAction action;
  } cases[] = {
      {DROPEFFECT_COPY, Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction},
      {DROPEFFECT_MOVE, Qt::CopyAction | Qt::MoveAction, true, Qt::MoveAction},
      {DROPEFFECT_LINK, Qt::LinkAction, true, Qt::LinkAction},
      {DROPEFFECT_MOVE, Qt::CopyAction, false, Qt::IgnoreAction},
      {DROPEFFECT_NONE, Qt::CopyAction | Qt::MoveAction, false, Qt::IgnoreAction},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "chosen " << c.chosen << ", allowed " << int(c.allowed));
    Target->Effect = c.chosen;
    Send(QEvent::DragEnter, c.allowed);
    EXPECT_EQ(Send(QEvent::DragMove, c.allowed), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(LastAction, c.action);
    }
    EXPECT_EQ(Send(QEvent::Drop, c.allowed), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(LastAction, c.action);
    }
  }
}

// S_FALSE counts as a refusal even though it is a success code: the move, drop and leave of that
// drag never reach the target. The AddRef and Release pair shows that Target->Data holds the only
// reference left, so the bridge released its own.
TEST_F(OleDropTargetTest, ARefusedEnterKeepsTheRestOfTheDragAway) {
  ASSERT_EQ(RegisterDragDrop(Window.get(), Target.Get()), S_OK);
  Target->EnterResult = S_FALSE;
  EXPECT_FALSE(Send(QEvent::DragEnter));
  EXPECT_FALSE(Send(QEvent::DragMove));
  EXPECT_FALSE(Send(QEvent::Drop));
  Send(QEvent::DragLeave);
  EXPECT_EQ(Target->Names(), QStringList{"enter"});
  ASSERT_TRUE(Target->Data);
  Target->Data->AddRef();
  EXPECT_EQ(Target->Data->Release(), 1u) << "the bridge keeps no data of a refused drag";

  // The next drag is asked again.
  Target->EnterResult = S_OK;
  EXPECT_TRUE(Send(QEvent::DragEnter));
  EXPECT_TRUE(Send(QEvent::Drop));
  EXPECT_EQ(Target->Names(), (QStringList{"enter", "enter", "drop"}));
}

// While the pointer rests, the bridge repeats DragOver on a timer of DragOverInterval
// milliseconds, using the last point. After four intervals at least two calls are expected. Once
// the drag leaves, the timer stops, so three more intervals add no call.
TEST_F(OleDropTargetTest, DragOverRepeatsWhileThePointerRests) {
  ASSERT_EQ(RegisterDragDrop(Window.get(), Target.Get()), S_OK);
  Send(QEvent::DragEnter);
  QTest::qWait(DragOverInterval * 4);
  const auto overs = Target->Names().count(QStringLiteral("over"));
  EXPECT_GE(overs, 2);
  EXPECT_EQ(Target->Calls.back().Point.x, Window->mapToGlobal(QPoint(20, 30)).x()) << "at the last point";
  Send(QEvent::DragLeave);
  const auto calls = Target->Calls.size();
  QTest::qWait(DragOverInterval * 3);
  EXPECT_EQ(Target->Calls.size(), calls) << "none after the drag left";
}

// ---- sources ---------------------------------------------------------------------------------

// A drop source that writes down what it is asked and answers as it is told.
class TRecordingSource : public TInterfacedObject<IDropSource> {
public:
  // Escape gets EscapeAnswer. Otherwise the drag goes on while the left button is down and drops
  // once it is released.
  HRESULT QueryContinueDrag(bool escapePressed, uint32_t keyState) override {
    Queries.push_back({escapePressed, keyState});
    if (escapePressed) return EscapeAnswer;
    return keyState & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
  }
  // Records each effect and leaves the cursor to the default.
  HRESULT GiveFeedback(DROPEFFECT effect) override {
    Feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<std::pair<bool, uint32_t>> Queries;
  std::vector<DROPEFFECT> Feedback;
  HRESULT EscapeAnswer = DRAGDROP_S_CANCEL;
};

class OleDragSourceTest : public ::testing::Test {
protected:
  // The object offers three formats: CF_TEXT with a trailing zero byte, a file group descriptor
  // naming one file, and that file's contents, three bytes with a zero in the middle. The
  // descriptor is zero-filled, the count at its start is set to one, and the name is copied in at
  // FileDescriptorNameOffset.
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    const TKorHClipFormatIdsForTest ids;
    QByteArray descriptor(int(FileGroupDescriptorSize), '\0');
    descriptor[0] = 1;
    const QByteArray name("Dump of image.bin");
    descriptor.replace(int(FileDescriptorNameOffset), name.size(), name);
    Object = test::BlockObject(
        {{CF_TEXT, QByteArray("AB\0", 3)}, {ids.Descriptor, descriptor}, {ids.Contents, QByteArray("A\0B", 3)}});
    Source = MakeComObject<TRecordingSource>();
  }
  // Clears the installed drag loop, whose lambdas capture locals of the test that set it.
  void TearDown() override { SetDragLoop({}); }

  // Registering a format name returns the same id on every call, so these ids match the ones the
  // bridge looks up.
  struct TKorHClipFormatIdsForTest {
    uint16_t Descriptor = uint16_t(RegisterClipboardFormatA(CFSTR_FILEDESCRIPTOR));
    uint16_t Contents = uint16_t(RegisterClipboardFormatA(CFSTR_FILECONTENTS));
  };

  QTemporaryDir Folder;
  ComPtr<test::TBlockDataObject> Object;
  ComPtr<TRecordingSource> Source;
};

// A null data object, a null source or no allowed effect is refused with E_INVALIDARG. The effect
// is set to DROPEFFECT_NONE even on failure.
TEST_F(OleDragSourceTest, ArgumentsAreChecked) {
  DROPEFFECT effect = DROPEFFECT_MOVE;
  EXPECT_EQ(DoDragDrop(nullptr, Source.Get(), DROPEFFECT_COPY, effect), E_INVALIDARG);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(DoDragDrop(Object.Get(), nullptr, DROPEFFECT_COPY, effect), E_INVALIDARG);
  EXPECT_EQ(DoDragDrop(Object.Get(), Source.Get(), DROPEFFECT_NONE, effect), E_INVALIDARG);
}

// SetDragLoop stands in for Qt's drag loop: it receives the QDrag and the offered actions and
// returns the action the drag ended in. Ignore, or a move when only copy was offered, ends as
// DRAGDROP_S_CANCEL with no effect. An offered copy or move ends as DRAGDROP_S_DROP with that
// effect. effect starts at 0xFF, so each result must overwrite it.
TEST_F(OleDragSourceTest, TheActionTheDragEndsInIsTheResult) {
  struct {
    Qt::DropAction taken;
    DROPEFFECT allowed;
    HRESULT result;
    DROPEFFECT effect;
  } cases[] = {
      {Qt::IgnoreAction, DROPEFFECT_COPY | DROPEFFECT_MOVE, DRAGDROP_S_CANCEL, DROPEFFECT_NONE},
      {Qt::CopyAction, DROPEFFECT_COPY | DROPEFFECT_MOVE, DRAGDROP_S_DROP, DROPEFFECT_COPY},
      {Qt::MoveAction, DROPEFFECT_COPY | DROPEFFECT_MOVE, DRAGDROP_S_DROP, DROPEFFECT_MOVE},
      {Qt::MoveAction, DROPEFFECT_COPY, DRAGDROP_S_CANCEL, DROPEFFECT_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "taken " << int(c.taken) << ", allowed " << c.allowed);
    Qt::DropActions offered;
    SetDragLoop([&](QDrag&, Qt::DropActions allowed) {
      offered = allowed;
      return c.taken;
    });
    DROPEFFECT effect = 0xFF;
    EXPECT_EQ(DoDragDrop(Object.Get(), Source.Get(), c.allowed, effect), c.result);
    EXPECT_EQ(effect, c.effect);
    EXPECT_EQ(offered, DropActionsOf(c.allowed));
  }
}

// The options give the QDrag its source object and the folder a virtual file is exported to.
// text/uri-list comes first among the formats, and the text drops the trailing zero byte of
// CF_TEXT. The file is written only when the uri-list is first read, under the descriptor's name,
// with the contents byte for byte. A second read returns the same list instead of writing again.
TEST_F(OleDragSourceTest, AVirtualFileIsOfferedAsAFileWrittenWhenAsked) {
  QStringList formats;
  QByteArray uriList, again, text;
  QObject* dragSource = nullptr;
  QObject owner;
  SetDragLoop([&](QDrag& drag, Qt::DropActions) {
    dragSource = drag.source();
    const QMimeData* data = drag.mimeData();
    formats = data->formats();
    EXPECT_TRUE(QDir(Folder.path()).isEmpty()) << "nothing is written before a target asks";
    uriList = data->data(MimeUriList);
    again = data->data(MimeUriList);
    text = data->data(MimeTextPlain);
    return Qt::CopyAction;
  });
  DROPEFFECT effect;
  ASSERT_EQ(DoDragDrop(Object.Get(), Source.Get(), DROPEFFECT_COPY, effect, {&owner, Folder.path()}), DRAGDROP_S_DROP);
  EXPECT_EQ(dragSource, &owner);
  EXPECT_EQ(formats.value(0), MimeUriList);
  EXPECT_TRUE(formats.contains(MimeOctetStream));
  EXPECT_TRUE(formats.contains(MimeSuggestedFileName));
  EXPECT_EQ(text, QByteArray("AB"));

  // The list is one URL ended by CR LF, and trimmed() removes that ending before parsing.
  ASSERT_TRUE(uriList.endsWith("\r\n")) << uriList.toStdString();
  const QUrl url = QUrl::fromEncoded(uriList.trimmed());
  ASSERT_TRUE(url.isLocalFile());
  const QString path = url.toLocalFile();
  EXPECT_TRUE(path.startsWith(Folder.path() + QLatin1Char('/'))) << path.toStdString();
  EXPECT_TRUE(path.endsWith(QStringLiteral("/Dump of image.bin"))) << path.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("A\0B", 3));
  EXPECT_EQ(again, uriList) << "written once";

  // A target that moved the file away gets a new one when it asks again.
  file.close();
  // Once the file is gone, the next request writes a fresh one. Each export gets its own
  // subfolder, so the two drags leave two folders.
  ASSERT_TRUE(QFile::remove(path));
  SetDragLoop([&](QDrag& drag, Qt::DropActions) {
    EXPECT_FALSE(drag.mimeData()->data(MimeUriList).isEmpty());
    return Qt::CopyAction;
  });
  ASSERT_EQ(DoDragDrop(Object.Get(), Source.Get(), DROPEFFECT_COPY, effect, {nullptr, Folder.path()}), DRAGDROP_S_DROP);
  EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2) << "a folder per file";

  // Without an export folder no file list is offered.
  SetDragLoop([&](QDrag& drag, Qt::DropActions) {
    formats = drag.mimeData()->formats();
    return Qt::CopyAction;
  });
  DoDragDrop(Object.Get(), Source.Get(), DROPEFFECT_COPY, effect);
  EXPECT_FALSE(formats.contains(MimeUriList));
}

// A name containing ".." or a slash is not exported: no URL is offered, and nothing is written in
// the folder or beside it. uriList starts as "unset", so an empty value shows that the lambda ran.
TEST_F(OleDragSourceTest, ANameThatLeavesTheFolderIsNotExported) {
  const TKorHClipFormatIdsForTest ids;
  for (const QByteArray& name : {QByteArray("../x.bin"), QByteArray(".."), QByteArray("a/b")}) {
    SCOPED_TRACE(name.toStdString());
    QByteArray descriptor(int(FileGroupDescriptorSize), '\0');
    descriptor[0] = 1;
    descriptor.replace(int(FileDescriptorNameOffset), name.size(), name);
    auto object = test::BlockObject({{ids.Descriptor, descriptor}, {ids.Contents, QByteArray("x")}});
    QByteArray uriList = "unset";
    SetDragLoop([&](QDrag& drag, Qt::DropActions) {
      uriList = drag.mimeData()->data(MimeUriList);
      return Qt::CopyAction;
    });
    DROPEFFECT effect;
    DoDragDrop(object.Get(), Source.Get(), DROPEFFECT_COPY, effect, {nullptr, Folder.path()});
    EXPECT_TRUE(uriList.isEmpty());
  }
  EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
  QDir parent(Folder.path());
  parent.cdUp();
  EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("x.bin"))));
}

// The event filter counts key presses that reach the window. The two events sent during the loop
// give two QueryContinueDrag calls. Escape with Shift gives escapePressed and MK_SHIFT, and a move
// with the left button and Control gives MK_LBUTTON | MK_CONTROL. The loop's IgnoreAction makes
// the result DRAGDROP_S_CANCEL.
TEST_F(OleDragSourceTest, KeysAndButtonsDuringTheDragGoToTheSource) {
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  int keysSeen = 0;
  // Returns false, so it only counts and never consumes an event.
  struct TCounter : QObject {
    int* Seen;
    explicit TCounter(int* seen) : Seen(seen) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) ++*Seen;
      return false;
    }
  } counter(&keysSeen);
  window.installEventFilter(&counter);

  SetDragLoop([&](QDrag&, Qt::DropActions) {
    // The source hears of the drag's events once the loop runs.
    QCoreApplication::processEvents();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QApplication::sendEvent(&window, &escape);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::LeftButton,
                     Qt::ControlModifier);
    QApplication::sendEvent(&window, &move);
    return Qt::IgnoreAction;
  });
  DROPEFFECT effect;
  EXPECT_EQ(DoDragDrop(Object.Get(), Source.Get(), DROPEFFECT_COPY, effect), DRAGDROP_S_CANCEL);
  ASSERT_EQ(Source->Queries.size(), 2u);
  EXPECT_TRUE(Source->Queries[0].first);
  EXPECT_EQ(Source->Queries[0].second & MK_SHIFT, MK_SHIFT);
  EXPECT_FALSE(Source->Queries[1].first);
  EXPECT_EQ(Source->Queries[1].second, MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(keysSeen, 1) << "an Escape the source cancels on goes on to the drag loop";

  // A source that wants to go on keeps Escape from the drag loop.
  Source->EscapeAnswer = S_OK;
  DoDragDrop(Object.Get(), Source.Get(), DROPEFFECT_COPY, effect);
  EXPECT_EQ(keysSeen, 1);

  // After the drag nothing reaches the source any more.
  const size_t queries = Source->Queries.size();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(&window, &key);
  EXPECT_EQ(Source->Queries.size(), queries);
}

}  // namespace
