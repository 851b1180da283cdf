// The undo storage against a model of its records: random sequences of adding (every kind,
// positions and counts inside and outside the data, descriptions, selections), undoing the
// newest record, cutting the oldest, trimming to a byte limit, suspending and clearing. After
// every step the stack holds exactly the model's records, newest on top, each with its header,
// its saved bytes and its description.

#include <deque>

#include "FuzzSupport.h"
#include "hexeditor/UndoStorage.h"

using namespace vexa;

namespace {

class Host : public TKorHUndoHost {
public:
  QByteArray Data;
  TKorHUndoViewState State;
  int32_t UndoDataSize() override { return int32_t(Data.size()); }
  void UndoReadData(void* Buffer, int32_t Pos, int32_t Count) override {
    FUZZ_CHECK(Pos >= 0 && Count >= 0 && int64_t(Pos) + Count <= Data.size(), "read %d+%d of %lld", Pos, Count,
               (long long)Data.size());
    std::memcpy(Buffer, Data.constData() + Pos, size_t(Count));
  }
  bool UndoByteChanged(int32_t Pos) override { return Pos % 3 == 0; }
  TKorHUndoViewState UndoViewState() override { return State; }
};

struct Record {
  int Kind;
  int32_t Position, Count, ReplCount;
  QString Description;
  QByteArray Saved;  // the bytes the record must hold, for the kinds that save the old bytes
  bool CheckSaved;
};

void CheckTop(TKorHUndoStorage& s, const std::deque<Record>& model) {
  FUZZ_CHECK(s.RecordCount() == int32_t(model.size()), "%d records, model %zu", s.RecordCount(), model.size());
  TKorHUndoHeader h;
  QString description;
  const bool read = s.ReadTopHeader(h, description);
  if (model.empty()) {
    FUZZ_CHECK(!s.CanUndo(), "an empty stack can undo");
    return;
  }
  FUZZ_CHECK(read, "the newest record does not read");
  const Record& r = model.back();
  FUZZ_CHECK(h.Kind() == r.Kind, "kind %d, model %d", h.Kind(), r.Kind);
  FUZZ_CHECK(h.Position == r.Position, "position %d, model %d", h.Position, r.Position);
  FUZZ_CHECK(h.Count == r.Count && h.ReplCount == r.ReplCount, "counts %d/%d, model %d/%d", h.Count, h.ReplCount,
             r.Count, r.ReplCount);
  FUZZ_CHECK(description == r.Description, "description differs");
  FUZZ_CHECK(s.Description() == (r.Description.isEmpty() ? UndoKindDescription(r.Kind) : r.Description),
             "current description differs");
  if (r.CheckSaved)
    FUZZ_CHECK(std::memcmp(s.TopData(), r.Saved.constData(), size_t(r.Saved.size())) == 0, "saved bytes differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  Host host;
  host.Data = in.Bytes(64);
  TKorHUndoStorage s;
  s.SetMaxUndo(in.Bool() ? in.Range(0, 600) : 0);
  std::deque<Record> model;

  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    switch (in.Range(0, 7)) {
      case 0:
      case 1:
      case 2: {  // add a record
        const int kind = in.Range(0, 11);
        const int32_t pos = in.Range(-2, 70), count = in.Range(-2, 70), repl = in.Range(-2, 70);
        const QString description = QString::fromLatin1(in.Bytes(12).toHex());
        host.State.CaretPosition = in.Range(0, 70);
        host.State.Flags = in.Bool() ? rfModified | rfCharField : rfInsertMode;
        const bool selection = in.Bool();
        host.State.SelectionAnchor = host.State.SelectionStart = selection ? 1 : -1;
        host.State.SelectionEnd = selection ? 2 : -1;
        const int32_t before = s.RecordCount();
        const bool suspended = s.SuspendCount() > 0;
        const bool added = s.AddRecord(host, TKorHUndoRecordKind(kind), pos, count, repl, description);
        if (suspended) {
          FUZZ_CHECK(added && s.RecordCount() == before, "a suspended storage recorded");
          break;
        }
        if (!added) {
          FUZZ_CHECK(s.RecordCount() == before, "a refused record changed the count");
          break;
        }
        // Stored: the count as given and no replaced count, except that a replacement keeps its
        // new length as the count and the replaced one beside it, and a record of all data
        // counts the whole document.
        Record r{kind, pos, count, 0, description, {}, false};
        if (kind == rkReplace) r.Count = repl, r.ReplCount = count;
        if (kind == rkAllData) r.Count = int32_t(host.Data.size());
        if (kind == rkChangeBytes || kind == rkRemove || kind == rkReplace || kind == rkConvert) {
          r.Saved = host.Data.mid(pos, count);
          r.CheckSaved = count > 0;
        }
        model.push_back(r);
        // Trimming cuts whole records off the front only.
        FUZZ_CHECK(s.RecordCount() >= 1 && s.RecordCount() <= int32_t(model.size()), "count %d after adding",
                   s.RecordCount());
        while (int32_t(model.size()) > s.RecordCount()) model.pop_front();
        break;
      }
      case 3:  // undo takes the newest record off
        if (s.CanUndo()) {
          s.RemoveTopRecord();
          model.pop_back();
        }
        break;
      case 4:
        if (!model.empty()) {
          s.DropOldestRecord();
          model.pop_front();
        }
        break;
      case 5:
        if (in.Bool())
          s.Suspend();
        else
          s.Resume();
        break;
      case 6:
        if (in.Range(0, 7) == 0) {
          s.Clear(in.Bool());
          model.clear();
        } else if (!model.empty() && s.SuspendCount() == 0) {
          const int32_t p = in.Range(0, 70), n = in.Range(0, 70);
          s.SetTopSelection(p, n);
          int32_t start, end, anchor;
          FUZZ_CHECK(s.TopSelection(start, end, anchor), "the selection just set is missing");
        }
        break;
      case 7: host.Data = in.Bytes(64); break;
    }
    CheckTop(s, model);
  }
  return 0;
}
