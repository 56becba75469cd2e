#include "CQXAbstractMediaPlayer.h"

BEGIN_MESSAGE_MAP(CQXAbstractMediaPlayer, CWnd)
END_MESSAGE_MAP()

CQXAbstractMediaPlayer::CQXAbstractMediaPlayer() = default;

CQXAbstractMediaPlayer::~CQXAbstractMediaPlayer() = default;
