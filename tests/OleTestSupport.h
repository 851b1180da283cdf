#pragma once
// A data object for the tests of the clipboard and the import: it offers fixed blocks in
// the formats and media it is given, and notes how often it was asked for data.

#include <QByteArray>

#include <functional>
#include <utility>
#include <vector>

#include "platform/Ole.h"

namespace vexa::test {

class TBlockDataObject : public TInterfacedObject<IDataObject> {
public:
  struct TBlock {
    uint16_t Format;
    QByteArray Bytes;
    uint32_t Tymed = TYMED_HGLOBAL;
  };
  explicit TBlockDataObject(std::vector<TBlock> blocks) : FBlocks(std::move(blocks)) {}
  ~TBlockDataObject() override {
    if (Destroyed) *Destroyed = true;
  }

  HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) override {
    medium = STGMEDIUM{};
    if (OnGetData) OnGetData(format);
    for (const TBlock& block : FBlocks) {
      if (block.Format != format.cfFormat || !(format.tymed & block.Tymed)) continue;
      ++Renderings;
      medium.hGlobal = GlobalAllocCopy(block.Bytes.constData(), size_t(block.Bytes.size()));
      if (!medium.hGlobal) return E_OUTOFMEMORY;
      medium.tymed = block.Tymed;
      return S_OK;
    }
    return DV_E_FORMATETC;
  }
  HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
  HRESULT QueryGetData(const FORMATETC&) override { return S_OK; }
  HRESULT GetCanonicalFormatEtc(const FORMATETC&, FORMATETC&) override { return E_NOTIMPL; }
  HRESULT SetData(const FORMATETC&, STGMEDIUM&, bool) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(uint32_t, ComPtr<IEnumFORMATETC>& result) override {
    std::vector<FORMATETC> entries;
    for (const TBlock& block : FBlocks)
      entries.push_back(FORMATETC{block.Format, nullptr, DVASPECT_CONTENT, -1, block.Tymed});
    return SHCreateStdEnumFmtEtc(uint32_t(entries.size()), entries.data(), result);
  }
  HRESULT DAdvise(const FORMATETC&, uint32_t, IAdviseSink*, uint32_t&) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(uint32_t) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(ComPtr<IEnumSTATDATA>&) override { return OLE_E_ADVISENOTSUPPORTED; }

  int Renderings = 0;
  bool* Destroyed = nullptr;
  // Called with every request before it is answered.
  std::function<void(const FORMATETC&)> OnGetData;

private:
  std::vector<TBlock> FBlocks;
};

// A data object over blocks.
inline ComPtr<TBlockDataObject> BlockObject(std::vector<TBlockDataObject::TBlock> blocks) {
  return MakeComObject<TBlockDataObject>(std::move(blocks));
}

}  // namespace vexa::test
