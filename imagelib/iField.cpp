/*
 * Only the destructor, and a Print that reports through ErrExit.
 */
#include "iField.h"

#include "ErrExit.h"

iField::~iField() = default;

void iField::Print() { ErrExit("iField::Print", "Not implemented for base class"); }
