/*
 * Defines the listener interface's virtual destructor, so listeners can be deleted through a base
 * pointer.
 */
#include "CQXAbstractMediaPlayerListener.h"

CQXAbstractMediaPlayerListener::~CQXAbstractMediaPlayerListener() = default;
