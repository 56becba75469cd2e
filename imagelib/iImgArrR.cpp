/*
 * Implements the real-image array the same way as the integer one: every operation forwards to
 * ImgArrStorage with the owned vector m_items and the names in kPlaces. Each resize writes the
 * returned length back to m_length.
 */
#include "iImgArrR.h"

#include "ImgArrStorage.h"
#include "iImageR.h"

namespace {

// One name per operation, handed to ImgArrStorage together with the call it belongs to.
constexpr ImgArrStorage::Places kPlaces = {"iImgArrR::Enlarge", "iImgArrR::Decrease", "iImgArrR::Resize",
                                           "iImgArrR::Getnv",   "iImgArrR::Getnh",    "iImgArrR::operator()"};

}  // namespace

iImgArrR::iImgArrR() : iImgArr(0) {}

iImgArrR::~iImgArrR() = default;

long iImgArrR::Enlarge(long n) { return m_length = ImgArrStorage::Enlarge(m_items, n, kPlaces); }

long iImgArrR::Decrease(long n) { return m_length = ImgArrStorage::Decrease(m_items, n, kPlaces); }

long iImgArrR::Resize(long n) { return m_length = ImgArrStorage::Resize(m_items, n, kPlaces); }

// Sizes come through the image interface, as for any image held by the array.
long iImgArrR::Getnv(long i) const {
  return static_cast<const iImage*>(ImgArrStorage::Element(m_items, i, kPlaces.getnv))->Getnv();
}

long iImgArrR::Getnh(long i) const {
  return static_cast<const iImage*>(ImgArrStorage::Element(m_items, i, kPlaces.getnh))->Getnh();
}

// The returned image stays owned by m_items through its unique_ptr, so callers resize it in place
// and must not delete it.
iImageR* iImgArrR::operator()(long i) { return ImgArrStorage::Element(m_items, i, kPlaces.element); }

const iImageR* iImgArrR::operator()(long i) const { return ImgArrStorage::Element(m_items, i, kPlaces.element); }
