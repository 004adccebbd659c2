"""Encodes a text the way the logger stores HomeID and HomePassword, for the demo's Vexa.ini.

usage: encode_login.py TEXT  (writes the encoded bytes to standard output)
Uses the built-in numbers of the programs' decoding (start key 0x5A3C, 52845, 22719)."""
import sys

START_KEY, MULTIPLIER, ADDEND = 0x5A3C, 52845, 22719

key = (START_KEY * MULTIPLIER + ADDEND) & 0xFFFF
encoded = bytearray()
for byte in sys.argv[1].encode("latin-1"):
    out = byte ^ (key >> 8)
    encoded.append(out)
    key = ((out + key) * MULTIPLIER + ADDEND) & 0xFFFF
if any(b in (0, 10, 13) for b in encoded):
    sys.exit("the encoded text holds a line break or NUL; choose another")
sys.stdout.buffer.write(bytes(encoded))
