/*
 * Each result code is a constexpr HRESULT built by MakeHresult from its 32-bit pattern. The top
 * bit marks failure, so every VFW_E_ value (0x8004xxxx) tests as FAILED and every VFW_S_ value
 * (0x0004xxxx) tests as SUCCEEDED. Event codes are plain LONG values, not HRESULTs, and merits are
 * DWORD ranks compared numerically.
 */
#pragma once
// Result codes of the media runtime (VFW_...), graph event codes (EC_...) and filter
// merits, with their usual numeric values.

#include "WinTypes.h"

// The 0x0004 in the upper half is the interface facility, so these codes carry meaning only
// together with the media interfaces; the low 16 bits number them upward from 0x0200.
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = MakeHresult(0x80040200);
constexpr HRESULT VFW_E_INVALIDSUBTYPE = MakeHresult(0x80040201);
constexpr HRESULT VFW_E_NEED_OWNER = MakeHresult(0x80040202);
constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = MakeHresult(0x80040203);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = MakeHresult(0x80040204);
constexpr HRESULT VFW_E_FILTER_ACTIVE = MakeHresult(0x80040205);
constexpr HRESULT VFW_E_NO_TYPES = MakeHresult(0x80040206);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = MakeHresult(0x80040207);
constexpr HRESULT VFW_E_INVALID_DIRECTION = MakeHresult(0x80040208);
// CTransformInputPin's flush calls return this when either of the filter's two pins is
// unconnected.
constexpr HRESULT VFW_E_NOT_CONNECTED = MakeHresult(0x80040209);
constexpr HRESULT VFW_E_NO_ALLOCATOR = MakeHresult(0x8004020A);
constexpr HRESULT VFW_E_RUNTIME_ERROR = MakeHresult(0x8004020B);
constexpr HRESULT VFW_E_BUFFER_NOTSET = MakeHresult(0x8004020C);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = MakeHresult(0x8004020D);
constexpr HRESULT VFW_E_BADALIGN = MakeHresult(0x8004020E);
constexpr HRESULT VFW_E_ALREADY_COMMITTED = MakeHresult(0x8004020F);
constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = MakeHresult(0x80040210);
constexpr HRESULT VFW_E_NOT_COMMITTED = MakeHresult(0x80040211);
constexpr HRESULT VFW_E_SIZENOTSET = MakeHresult(0x80040212);
constexpr HRESULT VFW_E_NO_CLOCK = MakeHresult(0x80040213);
constexpr HRESULT VFW_E_NO_SINK = MakeHresult(0x80040214);
constexpr HRESULT VFW_E_NO_INTERFACE = MakeHresult(0x80040215);
constexpr HRESULT VFW_E_NOT_FOUND = MakeHresult(0x80040216);
constexpr HRESULT VFW_E_CANNOT_CONNECT = MakeHresult(0x80040217);
constexpr HRESULT VFW_E_CANNOT_RENDER = MakeHresult(0x80040218);
constexpr HRESULT VFW_E_CHANGING_FORMAT = MakeHresult(0x80040219);
constexpr HRESULT VFW_E_STATE_CHANGED = MakeHresult(0x80040223);
constexpr HRESULT VFW_E_NOT_STOPPED = MakeHresult(0x80040224);
constexpr HRESULT VFW_E_NOT_PAUSED = MakeHresult(0x80040225);
constexpr HRESULT VFW_E_NOT_RUNNING = MakeHresult(0x80040226);
constexpr HRESULT VFW_E_WRONG_STATE = MakeHresult(0x80040227);
constexpr HRESULT VFW_E_START_TIME_AFTER_END = MakeHresult(0x80040228);
constexpr HRESULT VFW_E_INVALID_RECT = MakeHresult(0x80040229);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = MakeHresult(0x8004022A);
constexpr HRESULT VFW_E_SAMPLE_REJECTED = MakeHresult(0x8004022B);
constexpr HRESULT VFW_E_SAMPLE_REJECTED_EOS = MakeHresult(0x8004022C);
constexpr HRESULT VFW_E_DUPLICATE_NAME = MakeHresult(0x8004022D);
// Differs from VFW_E_DUPLICATE_NAME only in the severity bit: both end in 0x022D, one as
// 0x8004022D and the other as 0x0004022D.
constexpr HRESULT VFW_S_DUPLICATE_NAME = MakeHresult(0x0004022D);
constexpr HRESULT VFW_E_TIMEOUT = MakeHresult(0x8004022E);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = MakeHresult(0x8004022F);
constexpr HRESULT VFW_E_ENUM_OUT_OF_RANGE = MakeHresult(0x80040230);
constexpr HRESULT VFW_E_CIRCULAR_GRAPH = MakeHresult(0x80040231);
constexpr HRESULT VFW_E_NOT_ALLOWED_TO_SAVE = MakeHresult(0x80040232);
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = MakeHresult(0x00040237);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = MakeHresult(0x80040240);
constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = MakeHresult(0x80040241);
constexpr HRESULT VFW_S_PARTIAL_RENDER = MakeHresult(0x00040242);
constexpr HRESULT VFW_E_FILE_TOO_SHORT = MakeHresult(0x80040243);
constexpr HRESULT VFW_E_INVALID_FILE_VERSION = MakeHresult(0x80040244);
constexpr HRESULT VFW_S_SOME_DATA_IGNORED = MakeHresult(0x00040245);
constexpr HRESULT VFW_E_INVALID_CLSID = MakeHresult(0x80040247);
constexpr HRESULT VFW_E_INVALID_MEDIA_TYPE = MakeHresult(0x80040248);
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = MakeHresult(0x80040249);
constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = MakeHresult(0x80040251);
constexpr HRESULT VFW_E_NO_TIME_FORMAT_SET = MakeHresult(0x80040252);
constexpr HRESULT VFW_E_NO_DECOMPRESSOR = MakeHresult(0x80040255);
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = MakeHresult(0x80040256);
constexpr HRESULT VFW_S_VIDEO_NOT_RENDERED = MakeHresult(0x00040257);
constexpr HRESULT VFW_S_AUDIO_NOT_RENDERED = MakeHresult(0x00040258);
constexpr HRESULT VFW_E_UNSUPPORTED_AUDIO = MakeHresult(0x8004025C);
constexpr HRESULT VFW_E_UNSUPPORTED_VIDEO = MakeHresult(0x8004025D);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = MakeHresult(0x8004025F);
constexpr HRESULT VFW_E_NO_TIME_FORMAT = MakeHresult(0x80040261);
constexpr HRESULT VFW_E_READ_ONLY = MakeHresult(0x80040262);
constexpr HRESULT VFW_E_BUFFER_UNDERFLOW = MakeHresult(0x80040264);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = MakeHresult(0x80040265);
// The transform output pin returns this while its input is unconnected. Because it is a success
// code, callers that test only FAILED take it as an empty list.
constexpr HRESULT VFW_S_NO_MORE_ITEMS = MakeHresult(0x00040103);
constexpr HRESULT VFW_S_CANT_CUE = MakeHresult(0x00040268);
constexpr HRESULT VFW_S_NO_STOP_TIME = MakeHresult(0x00040270);
constexpr HRESULT VFW_E_BAD_KEY = MakeHresult(0x800403F2);

// Graph events: the first parameter of an event, the second and third as listed.
constexpr LONG EC_COMPLETE = 0x01;       ///< a renderer received end of stream (result, renderer)
constexpr LONG EC_USERABORT = 0x02;      ///< the user ended playback
constexpr LONG EC_ERRORABORT = 0x03;     ///< a filter stopped streaming on an error (result)
constexpr LONG EC_TIME = 0x04;
constexpr LONG EC_REPAINT = 0x05;
constexpr LONG EC_STREAM_ERROR_STOPPED = 0x06;
constexpr LONG EC_STREAM_ERROR_STILLPLAYING = 0x07;
constexpr LONG EC_ERROR_STILLPLAYING = 0x08;
constexpr LONG EC_VIDEO_SIZE_CHANGED = 0x0A;
constexpr LONG EC_SHUTTING_DOWN = 0x0C;
constexpr LONG EC_CLOCK_CHANGED = 0x0D;
constexpr LONG EC_PAUSED = 0x0E;
constexpr LONG EC_LENGTH_CHANGED = 0x1E;

// Merits: intelligent connect only tries registered filters above MERIT_DO_NOT_USE.
constexpr DWORD MERIT_PREFERRED = 0x800000;
// The ranks from MERIT_PREFERRED down to MERIT_DO_NOT_USE are 0x200000 apart, so a filter can sit
// between two of them; for example, MERIT_NORMAL + 1 still ranks below MERIT_PREFERRED.
constexpr DWORD MERIT_NORMAL = 0x600000;
constexpr DWORD MERIT_UNLIKELY = 0x400000;
constexpr DWORD MERIT_DO_NOT_USE = 0x200000;
// Both compressor merits are below MERIT_DO_NOT_USE (0x100000 and 0x100050 against 0x200000), so
// by the rule above intelligent connect skips such filters. The hardware merit ranks 0x50 above
// the software one.
constexpr DWORD MERIT_SW_COMPRESSOR = 0x100000;
// A module's AMOVIESETUP_FILTER dwMerit carries one of these into the Merit value RegisterFilter
// writes, and ReadRegisteredFilters reads it back only when it is a four-byte DWORD.
constexpr DWORD MERIT_HW_COMPRESSOR = 0x100050;

/// The media runtime's text for a result code (in vtmedia); answers the characters
/// written, 0 when the code is unknown or the buffer is too small for anything.
DWORD AMGetErrorTextA(HRESULT hr, LPSTR buffer, DWORD size);
