/*
 * Implements the integer-image array by handing every operation to the shared ImgArrStorage
 * helpers, with the owned vector m_items and a table of member names passed along with each call.
 * Each resize stores the length the helper returns in the inherited m_length, so GetLength stays
 * in step with the vector.
 */
#include "iImgArrI.h"

#include "ImgArrStorage.h"
#include "iImageI.h"

namespace {

constexpr ImgArrStorage::Places kPlaces = {"iImgArrI::Enlarge", "iImgArrI::Decrease", "iImgArrI::Resize",
                                           "iImgArrI::Getnv",   "iImgArrI::Getnh",    "iImgArrI::operator()"};

}  // namespace

iImgArrI::iImgArrI() : iImgArr(0) {}

iImgArrI::~iImgArrI() = default;

long iImgArrI::Enlarge(long n) { return m_length = ImgArrStorage::Enlarge(m_items, n, kPlaces); }

long iImgArrI::Decrease(long n) { return m_length = ImgArrStorage::Decrease(m_items, n, kPlaces); }

long iImgArrI::Resize(long n) { return m_length = ImgArrStorage::Resize(m_items, n, kPlaces); }

long iImgArrI::Getnv(long i) const { return ImgArrStorage::Element(m_items, i, kPlaces.getnv)->Getnv(); }

long iImgArrI::Getnh(long i) const { return ImgArrStorage::Element(m_items, i, kPlaces.getnh)->Getnh(); }

// The element stays owned by the unique_ptr in m_items, so callers use it in place and must not
// delete it.
iImageI* iImgArrI::operator()(long i) { return ImgArrStorage::Element(m_items, i, kPlaces.element); }

const iImageI* iImgArrI::operator()(long i) const { return ImgArrStorage::Element(m_items, i, kPlaces.element); }
