#pragma once
// Small helpers over the filter and pin interfaces, for the runtime's graph tools.

#include <vector>

#include "CMediaType.h"
#include "MediaInterfaces.h"

namespace vt {

/// The filter's pins, each with a reference.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter);
/// Pins of one direction, connected or not.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction, bool connected);
/// The filter a pin belongs to, or null.
ComPtr<IBaseFilter> FilterOf(IPin* pin);
/// The pin it is connected to, or null.
ComPtr<IPin> PeerOf(IPin* pin);
bool DirectionIs(IPin* pin, PIN_DIRECTION direction);
/// The pin's connection type when connected, else its first proposed type; GUID_NULL major
/// type when neither is known.
CMediaType StreamType(IPin* pin);
/// Every type the pin proposes.
std::vector<CMediaType> ProposedTypes(IPin* pin);
/// Class identifier of a filter (GUID_NULL when it does not say).
CLSID ClassOf(IBaseFilter* filter);
/// Snapshot enumerator over filters.
HRESULT CreateFilterEnumerator(const std::vector<IBaseFilter*>& filters, IEnumFilters** out);

}  // namespace vt
