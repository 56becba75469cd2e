/*
 * Builds and searches the list of video compressors found through the system device enumerator.
 * Enumerate makes an entry for each moniker in the compressor category, reading its friendly name
 * and FccHandler from its property bag. Each entry is added at the head, so the two pseudo-entries
 * added last come first and "<Same as Input>" becomes current. Lookups go by exact FOURCC, by
 * codec through CanonicalFourcc using FFmpeg's tag tables, or by name for Select and Remove. The
 * list owns every entry; m_Current only points into it.
 */
#include "CTesselineCompressors.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <strings.h>

#include <algorithm>

#include "Automation.h"
#include "Com.h"
#include "MediaInterfaces.h"

namespace {

std::string ReadBagText(IPropertyBag* bag, LPCOLESTR name) {
  VARIANT v;
  VariantInit(&v);
  std::string text;
  if (SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal) {
    // At most 259 bytes with the terminator, as the fixed buffer of the original.
    char buffer[260] = {};
    // Converts through the ANSI code page. Whatever the call writes, the last byte is then set to
    // the terminator, so the buffer always holds a terminated string.
    WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, buffer, sizeof buffer - 1, nullptr, nullptr);
    buffer[sizeof buffer - 1] = '\0';
    text = buffer;
  }
  VariantClear(&v);
  return text;
}

DWORD FourccOfText(const std::string& text) {
  DWORD code = 0;
  // The first character goes in the lowest byte: "divx" gives 'd' | 'i'<<8 | 'v'<<16 | 'x'<<24,
  // which is then upper-cased. A shorter text leaves the upper bytes zero, and an empty one gives
  // 0.
  for (size_t i = 0; i < 4 && i < text.size(); ++i) code |= DWORD(BYTE(text[i])) << (8 * i);
  return UpperFourcc(code);
}

}  // namespace

DWORD UpperFourcc(DWORD fourcc) {
  DWORD out = 0;
  for (int i = 0; i < 4; ++i) {
    BYTE c = static_cast<BYTE>((fourcc >> (8 * i)) & 0xFF);
    // Only ASCII a to z change; digits, spaces and all other bytes stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<BYTE>(c - 'a' + 'A');
    out |= DWORD(c) << (8 * i);
  }
  return out;
}

DWORD CanonicalFourcc(DWORD fourcc) {
  // Both the AVI and the MP4/QuickTime tables are searched, so a tag from either kind of file is
  // recognised; the null entry ends the list of tables.
  const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), avformat_get_mov_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tables, fourcc);
  if (id == AV_CODEC_ID_NONE) return UpperFourcc(fourcc);
  const AVCodecTag* const riff[] = {avformat_get_riff_video_tags(), nullptr};
  // The codec's tag is looked up in the AVI table alone; a codec with no AVI tag keeps the tag it
  // came with.
  const unsigned int tag = av_codec_get_tag(riff, id);
  return UpperFourcc(tag ? tag : fourcc);
}

void CTesselineCompressors::AddHead(std::unique_ptr<CTesselineCompressor> entry) {
  // Front insertion means entries end up in the reverse of the order in which they were added.
  m_List.insert(m_List.begin(), std::move(entry));
}

void CTesselineCompressors::Enumerate(int load) {
  vt::ComPtr<ICreateDevEnum> devices;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              devices.putVoid()))) {
    // Without the enumerator, the list gets only "<Uncompressed>" and m_Current is left unchanged.
    AddHead(std::make_unique<CTesselineCompressor>(compressor_names::kUncompressed, 0, nullptr, 0));
    return;
  }
  vt::ComPtr<IEnumMoniker> monikers;
  if (devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.put(), 0) == S_OK && monikers) {
    for (;;) {
      IMoniker* raw = nullptr;
      ULONG fetched = 0;
      // Any result other than S_OK, including S_FALSE at the end of the enumeration, stops the
      // loop.
      if (monikers->Next(1, &raw, &fetched) != S_OK || !raw) break;
      vt::ComPtr<IMoniker> moniker = vt::ComPtr<IMoniker>::Adopt(raw);
      vt::ComPtr<IPropertyBag> bag;
      // A moniker without a property bag is skipped, not added.
      if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid())) || !bag) continue;
      const std::string name = ReadBagText(bag.get(), u"FriendlyName");
      const DWORD fourcc = FourccOfText(ReadBagText(bag.get(), u"FccHandler"));
      AddHead(std::make_unique<CTesselineCompressor>(name, fourcc, moniker.get(), load));
    }
  }
  AddHead(std::make_unique<CTesselineCompressor>(compressor_names::kUncompressed, 0, nullptr, 0));
  AddHead(std::make_unique<CTesselineCompressor>(compressor_names::kSameAsInput, 0, nullptr, 0));
  // After the two pseudo-entries the list is never empty, and its front is "<Same as Input>".
  m_Current = m_List.front().get();
}

std::string CTesselineCompressors::FindNameByFourcc(DWORD fourcc) const {
  for (const auto& entry : m_List)
    if (entry->GetFourcc() == fourcc) return entry->GetName();
  return {};
}

std::string CTesselineCompressors::FindNameByCodec(DWORD fourcc) const {
  // 0 is the pseudo-entries' FOURCC and matches no codec; the loop skips those entries too.
  if (fourcc == 0) return {};
  const DWORD wanted = CanonicalFourcc(fourcc);
  for (const auto& entry : m_List)
    if (entry->GetFourcc() != 0 && CanonicalFourcc(entry->GetFourcc()) == wanted) return entry->GetName();
  return {};
}

int CTesselineCompressors::Select(const std::string& name) {
  for (const auto& entry : m_List) {
    // Case is ignored here, unlike Remove, which compares names exactly.
    if (strcasecmp(entry->GetName().c_str(), name.c_str()) == 0) {
      m_Current = entry.get();
      return 1;
    }
  }
  // A failed Select leaves no current entry, so GetCurrent then returns null.
  m_Current = nullptr;
  return 0;
}

void CTesselineCompressors::Remove(const std::string& name) {
  for (auto it = m_List.begin(); it != m_List.end();) {
    if ((*it)->GetName() == name) {
      // Clearing m_Current before the erase keeps it from pointing at a deleted entry.
      if (m_Current == it->get()) m_Current = nullptr;
      it = m_List.erase(it);
    } else {
      ++it;
    }
  }
}
