#!/usr/bin/env python3
"""Writes tone.ogg: 0.5 s of a 441 Hz sine at amplitude 0.5, mono, 22050 Hz, Ogg Vorbis.

Run once by hand (needs the runtime libraries libogg0, libvorbis0a, libvorbisenc2); the test
reads the committed file. The library state structs are opaque here: generous buffers are passed
by pointer and only ogg_page's four public fields are read.
"""
import ctypes
import math
import pathlib

ogg = ctypes.CDLL("libogg.so.0")
vorbis = ctypes.CDLL("libvorbis.so.0")
enc = ctypes.CDLL("libvorbisenc.so.2")


class OggPage(ctypes.Structure):
    _fields_ = [("header", ctypes.c_void_p), ("header_len", ctypes.c_long),
                ("body", ctypes.c_void_p), ("body_len", ctypes.c_long)]


def opaque():
    return ctypes.create_string_buffer(1 << 16)


RATE, SECONDS, HZ = 22050, 0.5, 441.0
info, comment, dsp, block, stream = opaque(), opaque(), opaque(), opaque(), opaque()
packets = [opaque() for _ in range(3)]
vorbis.vorbis_info_init(info)
assert enc.vorbis_encode_init_vbr(info, ctypes.c_long(1), ctypes.c_long(RATE), ctypes.c_float(0.4)) == 0
vorbis.vorbis_comment_init(comment)
vorbis.vorbis_analysis_init(dsp, info)
vorbis.vorbis_block_init(dsp, block)
ogg.ogg_stream_init(stream, 1)
vorbis.vorbis_analysis_headerout(dsp, comment, *packets)
for packet in packets:
    ogg.ogg_stream_packetin(stream, packet)

out = bytearray()
page = OggPage()


def drain(flush):
    step = ogg.ogg_stream_flush if flush else ogg.ogg_stream_pageout
    while step(stream, ctypes.byref(page)) != 0:
        out.extend(ctypes.string_at(page.header, page.header_len))
        out.extend(ctypes.string_at(page.body, page.body_len))


drain(True)
vorbis.vorbis_analysis_buffer.restype = ctypes.POINTER(ctypes.POINTER(ctypes.c_float))
frames = int(RATE * SECONDS)
buffer = vorbis.vorbis_analysis_buffer(dsp, frames)
for i in range(frames):
    buffer[0][i] = 0.5 * math.sin(2 * math.pi * HZ * i / RATE)
vorbis.vorbis_analysis_wrote(dsp, frames)
vorbis.vorbis_analysis_wrote(dsp, 0)
packet = opaque()
while vorbis.vorbis_analysis_blockout(dsp, block) == 1:
    vorbis.vorbis_analysis(block, None)
    vorbis.vorbis_bitrate_addblock(block)
    while vorbis.vorbis_bitrate_flushpacket(dsp, packet) == 1:
        ogg.ogg_stream_packetin(stream, packet)
        drain(False)
drain(True)
pathlib.Path(__file__).with_name("tone.ogg").write_bytes(bytes(out))
