#!/usr/bin/env python3
"""Writes the starting inputs of every libFuzzer target that tools/fuzz.sh runs, into
OUT/<target>.corpus/ (OUT is the first argument, default build/fuzz). Each target gets an
input of every header and kind its reader takes, so that the fuzzer starts from inside each
of them instead of having to find them. All of them are made here, from the formats' rules;
the output is the same every time."""

import math
import os
import shutil
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def i32(v):
    return struct.pack("<i", v)


class Seeds:
    def __init__(self, out):
        self.out = out

    def put(self, target, name, data):
        folder = os.path.join(self.out, target + ".corpus")
        os.makedirs(folder, exist_ok=True)
        if isinstance(data, str):
            data = data.encode("utf-8")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    def copy(self, target, path):
        folder = os.path.join(self.out, target + ".corpus")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(os.path.join(ROOT, path), folder)


# --- Bitmaps: BMP files for the kit's image, packed DIBs for bitmap resources ---

BI_RGB, BI_BITFIELDS = 0, 3
# Header sizes: the info header and its versions 2 to 5, which hold the bit-field masks at byte 40.
HEADER_SIZES = (40, 52, 56, 108, 124)
# (name, bits, compression); masks of the bit-field kinds are 5-6-5 and red in the low byte.
BITMAP_KINDS = (("mono", 1, BI_RGB), ("four", 4, BI_RGB), ("eight", 8, BI_RGB), ("rgb555", 16, BI_RGB),
                ("fields16", 16, BI_BITFIELDS), ("bgr24", 24, BI_RGB), ("xrgb32", 32, BI_RGB),
                ("fields32", 32, BI_BITFIELDS))
MASKS = {16: (0xF800, 0x07E0, 0x001F), 32: (0x0000FF, 0x00FF00, 0xFF0000)}


def info_header(size, width, height, bits, compression, image_size=0, colours_used=0):
    """BITMAPINFOHEADER's 40 bytes, whatever size it says it has."""
    return struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, image_size, 2835, 2835,
                       colours_used, 0)


def header_block(width, height, bits, compression, info_size, colours):
    """Info header (of info_size bytes), masks and colour table: a packed DIB's first part."""
    head = info_header(info_size, width, height, bits, compression,
                       colours_used=colours if bits <= 8 and colours != 1 << bits else 0)
    head += bytes(info_size - 40)
    if compression == BI_BITFIELDS:
        masks = b"".join(u32(m) for m in MASKS[bits])
        # After a 40-byte header; inside a larger one, at the same place.
        head = head + masks if info_size == 40 else head[:40] + masks + head[52:]
    for i in range(colours):
        head += bytes(((i * 67) & 0xFF, (i * 29 + 80) & 0xFF, (255 - i * 41) & 0xFF, 0))
    return head


def pixel_rows(width, height, bits):
    stride = (width * bits + 31) // 32 * 4
    return bytes((y * 37 + x * 11 + 5) & 0xFF for y in range(abs(height)) for x in range(stride))


def packed_dib(width, height, bits, compression, info_size):
    colours = 0 if bits > 8 else (1 << bits if bits < 8 else 6)
    return header_block(width, height, bits, compression, info_size, colours) + pixel_rows(width, height, bits)


def bmp_file(width, height, bits, compression, info_size):
    dib = packed_dib(width, height, bits, compression, info_size)
    rows = len(pixel_rows(width, height, bits))
    return b"BM" + u32(14 + len(dib)) + u32(0) + u32(14 + len(dib) - rows) + dib


def bitmaps(s):
    for info_size in HEADER_SIZES:
        for name, bits, compression in BITMAP_KINDS:
            for top_down in (False, True):
                height = -3 if top_down else 3
                tag = "%s-%d%s" % (name, info_size, "-topdown" if top_down else "")
                s.put("BmpReadFuzz", tag, bmp_file(5, height, bits, compression, info_size))
                # Bitmap resources are uncompressed, of 1, 4, 8, 24 or 32 bits.
                if compression == BI_RGB and bits != 16:
                    s.put("PackedDibFuzz", tag, packed_dib(5, height, bits, compression, info_size))
    # A table of fewer colours than the depth allows, a row size given in the header, and a
    # gap between the table and the rows that the header block keeps.
    dib = bytearray(packed_dib(4, 2, 8, BI_RGB, 40))
    s.put("PackedDibFuzz", "eight-short-table", bytes(dib))
    dib[20:24] = u32(8)
    s.put("BmpReadFuzz", "eight-size-given", b"BM" + u32(14 + len(dib)) + u32(0) + u32(14 + len(dib) - 8) + dib)
    gap = header_block(3, 2, 24, BI_RGB, 40, 0) + bytes(6)
    rows = pixel_rows(3, 2, 24)
    s.put("BmpReadFuzz", "bgr24-gap", b"BM" + u32(14 + len(gap) + len(rows)) + u32(0) + u32(14 + len(gap)) + gap + rows)


# --- Archives of the kit (CArchive: numbers little-endian, texts length-prefixed) ---

def archive_text(text, form=None):
    """A text with its length in the shortest form, or in the form given (1, 3 or 7 bytes)."""
    data = text.encode("utf-8")
    n = len(data)
    form = form or (1 if n < 0xFF else 3 if n < 0xFFFE else 7)
    if form == 1:
        return bytes((n,)) + data
    if form == 3:
        return b"\xff" + u16(n) + data
    return b"\xff\xff\xff" + u32(n) + data


def kit_archives(s):
    # A time code: time, rate (doubles) and type.
    s.put("KitArchiveFuzz", "timecode", struct.pack("<ddi", 59.0, 30.0, 1))
    s.put("KitArchiveFuzz", "timecode-pal", struct.pack("<ddi", 3725.48, 25.0, 0))
    s.put("KitArchiveFuzz", "timecode-ntsc", struct.pack("<ddi", 0.5, 30000 / 1001, 2))
    # File facts: a text and a path, in each length form.
    s.put("KitArchiveFuzz", "fileinfo", archive_text("note") + archive_text("C:\\dir\\clip.avi"))
    s.put("KitArchiveFuzz", "fileinfo-word", archive_text("n" * 300) + archive_text("/home/me/clip.mpg"))
    s.put("KitArchiveFuzz", "fileinfo-long-forms", archive_text("", 3) + archive_text("/a/b.avi", 7))
    # Fonts: face name, height, pitch-and-family and style bits.
    for name, face, height, style in (("font", "MS Shell Dlg", -11, 0), ("font-bold", "DejaVu Sans", -17, 3),
                                      ("font-cell", "Sans", 24, 12), ("font-zero", "", 0, 15)):
        s.put("KitArchiveFuzz", name, archive_text(face) + i32(height) + bytes((0x22, style)))


# --- Streams of saved graphs: "%011u " in UTF-16, then the object's block ---

def stream_header(version=0):
    return ("%011u " % version).encode("utf-16-le")


def filter_block(values, mark=1, version=3):
    return stream_header() + b"".join(i32(v) for v in [mark, version] + values)


def streams(s):
    s.put("PersistStreamFuzz", "seed", stream_header() + b"".join(i32(v) for v in range(14)))
    # Window (x, y, width, height), zoom frames, fill, fields, interpolation, four lengths.
    s.put("FilterStreamFuzz", "seed", filter_block([0, 0, 0, 0, 0, 0, 0, 7, 20, 20, 20, 20]))
    s.put("FilterStreamFuzz", "window-fields", filter_block([8, 8, 320, 240, 5, 0, 1, 3, 30, 30, 10, 10]))
    s.put("FilterStreamFuzz", "interpolation-1", filter_block([0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2]))
    s.put("FilterStreamFuzz", "interpolation-6", filter_block([0, 0, 16, 16, 12, 0, 0, 6, 400, 1, 0, 90]))
    # A block of another kind, and of another version, which the filter leaves alone.
    s.put("FilterStreamFuzz", "other-kind", filter_block([0] * 12, mark=2))
    s.put("FilterStreamFuzz", "other-version", filter_block([0] * 12, version=2))


# --- Image library: raw frames, planar 4:2:2, Abekas, PGM, PPM ---

def image_files(s):
    ramp = lambda n, k: bytes((i * k + 7) & 0xFF for i in range(n))
    # Raw 4:2:0: sides (2 * (byte % 16)) and frame number (byte % 8 - 1), then frames of
    # 1.5 bytes a pixel.
    s.put("YuvRawFuzz", "seed", b"\x02\x02\x02" + ramp(24, 3))
    s.put("YuvRawFuzz", "frame-three", b"\x03\x02\x04" + ramp(3 * 36, 5))
    s.put("YuvRawFuzz", "two-frames", b"\x01\x01\x02" + ramp(2 * 6, 9))
    # Planar 4:2:2: sides, then Y, U and V (2 bytes a pixel); the grey image reads one more row.
    s.put("Yuv422Fuzz", "seed", b"\x02\x02" + ramp(32, 3))
    s.put("Yuv422Fuzz", "grey", b"\x02\x02" + ramp(40, 5))
    s.put("Yuv422Fuzz", "wide", b"\x01\x04" + ramp(32, 7))
    # Abekas: sides, then 2 bytes a pixel (U Y V Y); the grey image is one row taller.
    s.put("AbekasFuzz", "seed", b"\x01\x02" + ramp(16, 3))
    s.put("AbekasFuzz", "grey", b"\x01\x02" + ramp(24, 5))
    s.put("AbekasFuzz", "square", b"\x02\x02" + ramp(32, 7))
    # PGM and PPM (P5, P6): comments, blanks, ranges below 255, odd sides for the plain images.
    s.put("PgmFuzz", "seed", b"P5\n# grey\n4 2\n255\n" + ramp(8, 3))
    s.put("PgmFuzz", "plain", b"P5\n2 2\n255\n" + ramp(4, 5))
    s.put("PgmFuzz", "comments-crlf", b"P5\r\n# one\r\n#two\r\n\t4  4 \r\n15\r\n" + ramp(16, 1))
    s.put("PgmFuzz", "odd", b"P5\n3 1\n200\n" + ramp(3, 9))
    s.put("PgmFuzz", "empty", b"P5\n0 0\n255\n")
    s.put("PpmFuzz", "seed", b"P6\n2 2\n255\n" + ramp(12, 3))
    s.put("PpmFuzz", "comment", b"P6\n# colour\n4 2\n100\n" + ramp(24, 5))
    s.put("PpmFuzz", "odd", b"P6\n3 1\n255\n" + ramp(9, 7))


# --- Media: AVI and Matroska heads, DV frames, media types, source files ---

def chunk(fourcc, body):
    return fourcc + u32(len(body)) + body + (b"\x00" if len(body) % 2 else b"")


def riff_list(kind, body):
    return chunk(b"LIST", kind + body)


def bitmap_info(width, height, bits, compression, extra=b""):
    """A format block's bitmap header, with codec data after it."""
    return info_header(40 + len(extra), width, height, bits, compression,
                       (width * bits + 31) // 32 * 4 * abs(height)) + extra


def avi_file(streams_, frames=b""):
    """streams_: (strh body, strf body); frames: the movi list's chunks."""
    avih = struct.pack("<14I", 40000, 0, 0, 0x10, 1, 0, len(streams_), 0, 4, 2, 0, 0, 0, 0)
    hdrl = chunk(b"avih", avih) + b"".join(riff_list(b"strl", chunk(b"strh", h) + chunk(b"strf", f))
                                           for h, f in streams_)
    body = b"AVI " + riff_list(b"hdrl", hdrl) + chunk(b"JUNK", b"odd") + riff_list(b"movi", frames)
    return b"RIFF" + u32(len(body)) + body


def strh(kind, handler, scale, rate, length, sample_size=0):
    return kind + handler + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, scale, rate, 0, length, 0, 0xFFFFFFFF,
                                        sample_size, 0, 0, 0, 0)


def wave_format(tag, channels, rate, bits, extra=b""):
    align = channels * bits // 8
    return struct.pack("<HHIIHHH", tag, channels, rate, rate * align, align, bits, len(extra)) + extra


def ebml_size(n, width=1):
    """An element's data size as a variable-size integer of width bytes (its marker bit first)."""
    return ((1 << (8 * width - width)) | n).to_bytes(width, "big")


def ebml(element_id, body):
    """A Matroska element: its identifier (marker bits kept), its size, its body."""
    if isinstance(body, int):
        body = body.to_bytes(max(1, (body.bit_length() + 7) // 8), "big")
    elif isinstance(body, str):
        body = body.encode()
    return element_id.to_bytes((element_id.bit_length() + 7) // 8, "big") + ebml_size(len(body), 4) + body


def matroska_file():
    """A Matroska file of one uncompressed video frame (4x2, 24 bits, as a bitmap header says)."""
    head = ebml(0x1A45DFA3, ebml(0x4286, 1) + ebml(0x42F7, 1) + ebml(0x4282, "matroska") + ebml(0x4287, 4) +
                ebml(0x4285, 2))
    video = ebml(0xE0, ebml(0xB0, 4) + ebml(0xBA, 2))
    track = ebml(0xAE, ebml(0xD7, 1) + ebml(0x73C5, 1) + ebml(0x83, 1) + ebml(0x86, "V_MS/VFW/FOURCC") +
                 ebml(0x63A2, bitmap_info(4, 2, 24, 0)) + video)
    cluster = ebml(0x1F43B675, ebml(0xE7, 0) + ebml(0xA3, b"\x81\x00\x00\x80" + bytes(range(24))))
    segment = ebml(0x18538067, ebml(0x1549A966, ebml(0x2AD7B1, 1000000) + ebml(0x4D80, "seeds")) +
                   ebml(0x1654AE6B, track) + cluster)
    return head + segment


def media(s):
    video = (strh(b"vids", b"DIB ", 1, 25, 1), bitmap_info(4, 2, 24, 0))
    audio = (strh(b"auds", b"\x00\x00\x00\x00", 1, 8000, 8, 1), wave_format(1, 1, 8000, 8))
    dv = (strh(b"iavs", b"dvsd", 1, 25, 1), bytes(32))
    frame = chunk(b"00db", bytes(24)) + chunk(b"01wb", bytes(8))
    s.put("AviHeaderScanFuzz", "seed", b"RIFF\x00\x10\x00\x00AVI LIST\x40\x00\x00\x00hdrlLIST\x34\x00\x00\x00"
          b"strlstrh\x08\x00\x00\x00iavsdvsd")
    s.put("AviHeaderScanFuzz", "video-audio", avi_file([video, audio], frame))
    s.put("AviHeaderScanFuzz", "interleaved-dv", avi_file([dv]))
    # Lists inside lists, deeper than the scan enters.
    nested = chunk(b"strh", b"vids")
    for _ in range(6):
        nested = riff_list(b"deep", nested)
    s.put("AviHeaderScanFuzz", "nested", b"RIFF" + u32(4 + len(nested)) + b"AVI " + nested)

    ebml = b"\x1a\x45\xdf\xa3"
    doc = b"\x42\x86\x81\x01" + b"\x42\x82\x88matroska" + b"\x42\x87\x81\x04" + b"\x42\x85\x81\x02"
    s.put("MatroskaHeaderScanFuzz", "seed", ebml + b"\x84webm\xec\x81\x00\x18\x53\x80\x67\x01\x00\x00\x00\x00\x00"
          b"\x10\x00")
    s.put("MatroskaHeaderScanFuzz", "matroska", ebml + ebml_size(len(doc)) + doc + b"\x18\x53\x80\x67" +
          ebml_size(0x1234, 4) + bytes(16))
    s.put("MatroskaHeaderScanFuzz", "file", matroska_file())
    s.put("MatroskaHeaderScanFuzz", "voids", ebml + ebml_size(0) + b"\xec" + ebml_size(3, 2) + bytes(3) + b"\xec\x80"
          + b"\x18\x53\x80\x67" + ebml_size(5) + bytes(5))

    # DV: sequences of 150 blocks of 80 bytes; header block first (section type 0). Packs
    # of every kind the reader takes, in both halves of a two-sequence frame.
    s.put("DvFrameFuzz", "seed", bytes((0x1F,)) * 12000)
    frame = bytearray(b"\xff" * 24000)
    frame[0] = 0x1F
    for base in (0, 12000):
        frame[base + (6 + 0) * 80 + 3:base + (6 + 0) * 80 + 8] = b"\x50\xc0\xc8\xe0\xc0"
        frame[base + (6 + 16) * 80 + 3:base + (6 + 16) * 80 + 8] = b"\x51\x33\xcf\xa0\xff"
    frame[3 * 80 + 3:3 * 80 + 13] = b"\x60\xff\xff\x00\xff\x61\xff\xc8\xfc\xff"
    s.put("DvFrameFuzz", "packs", bytes(frame))

    media_types(s)

    # Source files probed after a failure: the heads above, and whole small files.
    s.put("SourceProbeFuzz", "avi", b"RIFF\x00\x10\x00\x00AVI LIST\x40\x00\x00\x00hdrlLIST\x34\x00\x00\x00"
          b"strlstrh\x08\x00\x00\x00iavsdvsd")
    s.put("SourceProbeFuzz", "avi-video", avi_file([video], chunk(b"00db", bytes(24))))
    s.put("SourceProbeFuzz", "webm", ebml + b"\x84webm\xec\x81\x00\x18\x53\x80\x67\x01\x00\x00\x00\x00\x00\x10\x00")
    s.put("SourceProbeFuzz", "matroska-video", matroska_file())
    s.put("SourceProbeFuzz", "y4m", b"YUV4MPEG2 W4 H2 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + bytes(range(12)) +
          b"FRAME\n" + bytes(range(12, 24)))
    wave = wave_format(1, 1, 8000, 16)
    data = bytes(range(32))
    s.put("SourceProbeFuzz", "wav", b"RIFF" + u32(4 + 8 + len(wave) + 8 + len(data)) + b"WAVE" + chunk(b"fmt ", wave) +
          chunk(b"data", data))
    s.put("SourceProbeFuzz", "pgm", b"P5\n4 2\n255\n" + bytes(range(8)))
    s.put("SourceProbeFuzz", "bmp", bmp_file(4, 2, 24, BI_RGB, 40))
    # Kinds the opener refuses from their first bytes because they name other files.
    s.put("SourceProbeFuzz", "ffconcat", "ffconcat version 1.0\nfile 'a.avi'\nduration 1\n")
    s.put("SourceProbeFuzz", "hls", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\na.ts\n#EXT-X-ENDLIST\n")
    s.put("SourceProbeFuzz", "dash", '<?xml version="1.0"?><MPD profiles="urn:mpeg:dash:profile:isoff-live:2011">'
          '<Period><AdaptationSet><Representation id="1" bandwidth="1"><BaseURL>a.mp4</BaseURL>'
          '</Representation></AdaptationSet></Period></MPD>\n')
    s.put("SourceProbeFuzz", "sdp", "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=a\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
          "m=video 5004 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\n")
    s.put("SourceProbeFuzz", "vobsub", "# VobSub index file, v7 (do not modify this line!)\nsize: 720x576\n"
          "id: en, index: 0\ntimestamp: 00:00:01:000, filepos: 000000000\n")
    s.put("SourceProbeFuzz", "mlv", b"MLVI" + u32(52) + b"v2.0\x00\x00\x00\x00" + bytes(20) + u32(0) + u32(0) +
          u32(25) + u32(1))


def display_matrix(degrees, mirrored=False):
    # As av_display_rotation_set: the angle is counter-clockwise, a 16.16 and a 2.30 part.
    r = -math.radians(degrees)
    c, s = round(math.cos(r) * 65536), round(math.sin(r) * 65536)
    m = [c, -s, 0, s, c, 0, 0, 0, 1 << 30]
    if mirrored:
        m[0], m[3] = -m[0], -m[3]
    return b"".join(i32(v) for v in m)


def media_types(s):
    """The target's first byte: bit 0 audio, bits 1-2 the format (video info, video info 2,
    wave format), bit 3 fixed-size samples, bit 4 temporal compression; the second chooses
    the subtype from the target's table. The rest is the format block."""
    subtypes = ("RGB24", "RGB32", "RGB555", "RGB565", "YUY2", "UYVY", "I420", "IYUV", "YV12", "NV12", "PCM", "FMP4",
                "dvsd", "FF", "H264", "AAC")
    rects = bytes(36)

    def video_info(bmi, version=1, time=400000, matrix=None):
        head = matrix if matrix is not None else rects
        head += u32(0) + struct.pack("<q", time)
        if version == 2:
            head += struct.pack("<6I", 0, 0, 4, 3, 0, 0)
        return head + bmi

    def put(name, audio, fmt, fixed, temporal, subtype, block):
        # The format is the first byte's upper seven bits modulo 3: the lowest byte with all four.
        first = next(b for b in range(256) if (b & 1, (b >> 1) % 3, (b >> 3) & 1, (b >> 4) & 1) ==
                     (int(audio), fmt, int(fixed), int(temporal)))
        s.put("MediaTypeFuzz", name, bytes((first, subtypes.index(subtype))) + block)

    raw = (("RGB24", 24, 0), ("RGB32", 32, 0), ("RGB555", 16, 0), ("RGB565", 16, 3), ("YUY2", 16, b"YUY2"),
           ("UYVY", 16, b"UYVY"), ("I420", 12, b"I420"), ("IYUV", 12, b"IYUV"), ("YV12", 12, b"YV12"),
           ("NV12", 12, b"NV12"))
    for subtype, bits, compression in raw:
        if isinstance(compression, bytes):
            compression = struct.unpack("<I", compression)[0]
        put("raw-" + subtype, False, 0, True, False, subtype, video_info(bitmap_info(4, 2, bits, compression)))
        put("raw2-" + subtype + "-topdown", False, 1, True, False, subtype,
            video_info(bitmap_info(4, -2, bits, compression), version=2))
    # Compressed video: a codec from the FourCC, from the codec subtype, with codec data after
    # the bitmap header.
    fmp4 = struct.unpack("<I", b"FMP4")[0]
    put("fmp4-extra", False, 0, False, True, "FMP4", video_info(bitmap_info(16, 16, 24, fmp4, bytes(8))))
    put("dvsd", False, 0, True, False, "dvsd", video_info(bitmap_info(720, 576, 24, struct.unpack("<I", b"dvsd")[0])))
    avcc = b"\x01\x42\xc0\x1e\xff\xe1\x00\x04\x67\x42\xc0\x1e\x01\x00\x02\x68\xce"
    put("h264-avcc", False, 1, False, True, "H264", video_info(bitmap_info(32, 32, 24, 0, avcc), version=2))
    # A subtype that names no codec: the header's compression does.
    put("compression-mjpg", False, 0, False, True, "RGB24",
        video_info(bitmap_info(8, 8, 24, struct.unpack("<I", b"MJPG")[0])))
    # Display matrices (the first 36 bytes) of each quarter turn, and mirrored.
    for degrees in (90, 180, 270):
        put("matrix-%d" % degrees, False, 0, True, False, "RGB24",
            video_info(bitmap_info(4, 2, 24, 0), matrix=display_matrix(degrees)))
    put("matrix-mirrored", False, 0, True, False, "RGB24",
        video_info(bitmap_info(4, 2, 24, 0), matrix=display_matrix(0, mirrored=True)))
    # Audio: PCM of each width, floats, a tag with codec data, a codec subtype.
    for bits in (8, 16, 24, 32):
        put("pcm-%d" % bits, True, 2, True, False, "PCM", wave_format(1, 2, 48000, bits))
    for bits in (32, 64):
        put("float-%d" % bits, True, 2, True, False, "PCM", wave_format(3, 1, 44100, bits))
    put("mp3-tag", True, 2, False, False, "FF", wave_format(0x55, 2, 44100, 0, bytes(12)))
    put("aac-subtype", True, 2, False, False, "AAC", wave_format(0xFF, 2, 48000, 16, b"\x11\x90"))


# --- Texts: command lines, registry texts, filters, window texts, memory figures ---

def texts(s):
    s.put("CommandLineFuzz", "seed", b"-in\0/home/me/a.mp4\0/OUT\0b.avi\0-zm\0-fhpan\0800")
    s.put("CommandLineFuzz", "seed2", b"-dx\0-5\0-cbitr\04M\0-me\09\0-x\0-zm\00")
    s.put("CommandLineFuzz", "every-option", b"\0".join(
        [b"-in", b"clip.avi", b"/out", b"out.avi", b"-compindex", b"2", b"-compr", b"DIVX", b"-cbitr", b"1500k",
         b"-cqual", b"85", b"-ckey", b"25", b"-me", b"3", b"-zm", b"2", b"-cm", b"1", b"-x", b"16", b"-y", b"8",
         b"-dx", b"640", b"-dy", b"480", b"-ka", b"1", b"-fvpan", b"60", b"-fhpan", b"60", b"-fzoom", b"90",
         b"-frot", b"45", b"loose"]))
    s.put("CommandLineFuzz", "help", b"-?")
    s.put("CommandLineFuzz", "repeated", b"-IN\0a.avi\0-in\0-in\0b.avi\0/?\0/unknown\0-")

    s.put("RegCommandLineFuzz", "seed", b"\0".join([b"add", b"HKCU\\Software\\Korvane", b"/v", b"output mode", b"/t",
                                                   b"REG_DWORD", b"/d", b"0x1F", b"/f"]))
    s.put("RegCommandLineFuzz", "text", b"\0".join([b"ADD", b"HKEY_CLASSES_ROOT\\.avi", b"/ve", b"/t", b"reg_sz",
                                                   b"/d", b"clip file"]))
    s.put("RegCommandLineFuzz", "decimal", b"\0".join([b"add", b"HKEY_CURRENT_USER\\A\\B", b"/v", b"n", b"/d",
                                                      b"4294967295"]))
    s.put("RegCommandLineFuzz", "query", b"\0".join([b"query", b"HKCR\\CLSID", b"/v", b"x"]))
    s.put("RegCommandLineFuzz", "delete", b"\0".join([b"delete", b"HKCU\\Software\\Korvane", b"/f"]))
    s.put("RegCommandLineFuzz", "help", b"/?")

    s.put("WindowsCommandLineFuzz", "seed", b'"C:\\Program Files\\b.exe" -a "x y" a\\\\\\"b ""')
    s.put("WindowsCommandLineFuzz", "plain", b"prog.exe\ta  b\\\\ c\\d \"open")
    s.put("WindowsCommandLineFuzz", "quotes", b'p "a""b" "" \\\\"c d\\\\" e\\\\\\\\')
    s.put("FileFilterFuzz", "seed", b"Video Files (*.mp4;*.avi)|*.mp4; *.avi|All Files|*.*||")
    s.put("FileFilterFuzz", "one", b"Bitmaps|*.bmp")
    s.put("FileFilterFuzz", "blanks", b"A | *.a ;*.b;; |B||C|*.c|")

    s.put("DropFilesFuzz", "seed", b"\x0c\x00/tmp/a clip.avi\x00/home/me/second.mpg")
    s.put("DropFilesFuzz", "no-buffer", b"\x00\x00/one")
    s.put("DropFilesFuzz", "wide", b"\x00\x01/home/me/\xc3\xa9t\xc3\xa9.avi\x00\x00/x")
    s.put("TemporaryOutputFuzz", "seed", b"out.avi\0out.avi.aZ09xY.part")
    s.put("TemporaryOutputFuzz", "dotted", b"clip.final.avi\0clip.final.avi.Q7w2Er.part")

    s.put("KitStoredTextFuzz", "placement", b"2,1,-1,-1,-1,-1,120,80,420,300")
    s.put("KitStoredTextFuzz", "placement-signs", b"0, +3, -32000,-32000, 0,0, -8, +7 ,1920,1080")
    s.put("KitStoredTextFuzz", "command", b'"/usr/bin/browser" -new "%1"\0http://example.org/')
    s.put("KitStoredTextFuzz", "command-bare", b"browser %1 --tab\0file:///tmp/help.htm")
    s.put("KitStoredTextFuzz", "command-appended", b"browser\0http://example.org/a b")

    number = lambda v: struct.pack("<d", v)
    s.put("ResourceTextFormatFuzz", "seed", number(0) + b"%.2f%% Completed of \0clip.avi")
    s.put("ResourceTextFormatFuzz", "text-and-number", number(1234.5678) + b"%s: %f (%.0f) %d %\0name")
    s.put("ResourceTextFormatFuzz", "not-a-number", number(float("nan")) + b"%.9f %f%%%s")

    # /proc/meminfo, /proc/self/cgroup, and a cgroup's limit, usage and memory.stat.
    s.put("AvailableMemoryFuzz", "seed", b"MemTotal: 8000 kB\nMemAvailable: 4096 kB\n\x000::/job\n\x003000\n"
          b"\x001000\n\x00anon 700\ninactive_file 300\n")
    s.put("AvailableMemoryFuzz", "no-limit", b"MemTotal:\t16384 kB\nMemFree: 10 kB\nMemAvailable:\t 8192 kB\n"
          b"\x000::/\n\x00max\n\x00123456\n\x00")
    s.put("AvailableMemoryFuzz", "over-limit", b"MemAvailable: 99 kB\x000::/a/b\x001000\x002000\x00")
    s.put("AvailableMemoryFuzz", "v1", b"MemAvailable: 4096 kB\n\x005:cpu,cpuacct:/slurm/job_42\n"
          b"4:memory:/slurm/job_42/step_batch\n\x009223372036854771712\n\x00700\n"
          b"\x00inactive_file 10\ntotal_inactive_file 200\n")


# --- Module files and their resource scripts ---

def elf_file(sections, entry_size=64):
    """A 64-bit little-endian ELF file of the named sections [(name, type, data)], with the
    section name table last."""
    names = b"\0"
    offsets = []
    for name, _, _ in sections + [(".shstrtab", 3, None)]:
        offsets.append(len(names))
        names += name.encode() + b"\0"
    body = b""
    placed = []
    for (name, kind, data), name_at in zip(sections + [(".shstrtab", 3, names)], offsets):
        placed.append((name_at, kind, 64 + len(body), len(data)))
        body += data + bytes(-len(data) % 8)
    table_at = 64 + len(body)
    count = len(placed) + 1
    header = b"\x7fELF\x02\x01\x01" + bytes(9) + struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0, 0, table_at, 0, 64, 0,
                                                               0, entry_size, count, count - 1)
    table = bytes(entry_size)
    for name_at, kind, offset, size in placed:
        entry = struct.pack("<IIQQQQIIQQ", name_at, kind, 0, 0, offset, size, 0, 0, 1, 0)
        table += entry + bytes(entry_size - len(entry))
    return header + body + table


def modules(s):
    script = (b'FILEVERSION 2,2,0,2\nLANGUAGE 1033 1252\nVALUE "FileVersion" "2, 2, 0, 2"\nSTRING 152 "a\\nb"\n')
    s.put("ResourceScriptFuzz", "seed", script)
    s.put("ResourceScriptFuzz", "window", "\n".join([
        'DIALOG 145 0 0 186 95', 'STYLE 0x80C80880', 'CAPTION "Settings"', 'FONT 8 "MS Shell Dlg"',
        'CONTROL "&OK" 1 "Button" 0x50010001 7 74 50 14', 'CONTROL 173 -1 "Static" 0x5000000E 0 0 10 10 0x20000',
        'END', 'MENU 128', 'POPUP "&File"', 'MENUITEM "&Open\\tCtrl+O" 32771 CHECKED', 'MENUITEM SEPARATOR', 'END',
        'END', 'ACCELERATORS 128', '"O" 32771 VIRTKEY CONTROL', 'VK_F1 32773 VIRTKEY', 'END', 'BITMAP 128 3 2',
        'COLOR "." 0xC0C0C0', 'COLOR "#" 0x000000', 'ROW ".#."', 'ROW "##."', 'END', 'TOOLBAR 128 16 15',
        'BUTTON 32771', 'SEPARATOR', 'END']) + "\n")
    # Every other statement and flag, a bitmap of more than 16 colours, and a second script
    # part after a terminator.
    colours = "".join(chr(ord("a") + i) for i in range(20))
    s.put("ResourceScriptFuzz", "kinds", "\n".join([
        '# comment', 'PRODUCTVERSION 1 0 0 65535', 'LANGUAGE 1031', 'STRING 65535 "\\x41\\t\\"\\\\\\r"',
        'DIALOG 200 -10 -20 100 50', 'EXSTYLE 0x88', 'CONTROL "" 65535 "Edit" 0x50810080 1 2 3 4 0x200', 'END',
        'MENU 1', 'POPUP "a" HELP', 'POPUP "b" MENUBREAK', 'MENUITEM "c" 1 GRAYED INACTIVE MENUBARBREAK', 'END',
        'END', 'END', 'ACCELERATORS 2', '"a" 1 ASCII NOINVERT', '65 2 SHIFT ALT', 'VK_F24 3 VIRTKEY CONTROL SHIFT',
        'VK_SUBTRACT 4 VIRTKEY', 'END', 'BITMAP 3 20 1'] + ['COLOR "%s" 0x%06X' % (c, i * 0x0C0B0A)
                                                           for i, c in enumerate(colours)] +
        ['ROW "%s"' % colours, 'END']) + "\n\0TOOLBAR 9 24 24\nBUTTON 65535\nEND\n")
    # The program's own menus, dialogs, texts, key table and tool bars (its bitmaps are left
    # out: their size would slow every run).
    s.copy("ResourceScriptFuzz", "app/resources/windows.vtrc")
    s.copy("ResourceScriptFuzz", "app/resources/commands.vtrc")

    # Module files: the resource section among others, with larger section entries, and one
    # without it.
    program = (".text", 1, b"\xc3" * 16)
    resources = (".vt_resources", 1, script + b"\0")
    s.put("ElfSectionFuzz", "module", elf_file([program, resources]))
    s.put("ElfSectionFuzz", "wide-entries", elf_file([(".bss", 8, b""), resources], entry_size=80))
    s.put("ElfSectionFuzz", "without", elf_file([program]))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "fuzz")
    s = Seeds(out)
    bitmaps(s)
    kit_archives(s)
    streams(s)
    image_files(s)
    media(s)
    texts(s)
    modules(s)


if __name__ == "__main__":
    main()
