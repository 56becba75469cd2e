/*
 * Defines the player base's constructor and destructor; members keep their in-class defaults.
 */
#include "CQXAbstractMediaPlayer.h"

CQXAbstractMediaPlayer::CQXAbstractMediaPlayer() = default;

CQXAbstractMediaPlayer::~CQXAbstractMediaPlayer() = default;
