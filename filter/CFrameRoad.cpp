/*
 * Gives the abstract frame road its virtual destructor, defined out of line and defaulted.
 */
#include "CFrameRoad.h"

CFrameRoad::~CFrameRoad() = default;
