#!/usr/bin/python3
"""Reads MIDI files with mido, an independent reader, and checks that every
track's events equal Scorlane's, field by field.

    mido_events.py [--written] INTERPRETER NATIVE_DIR FILE_OR_FOLDER...

With --written, the files are first read by Scorlane and written back by it
(once plainly, once with running status), and the files it wrote are compared:
an independent reader must see in them the events Scorlane sees.

Files mido refuses are passed over and counted. mido's reading differs from
ours only on damaged files (a data byte after a system-exclusive message, say):
a file whose events differ counts as failed unless our reading reported a
problem in it, in which case it is listed as damaged.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import mido
from mido.midifiles.meta import _key_signature_encode, _smpte_framerate_encode

HERE = os.path.dirname(os.path.abspath(__file__))

TEXT_KINDS = {1: 'text', 2: 'copyright', 3: 'trackname', 4: 'instrumentname', 5: 'lyric',
              6: 'marker', 7: 'cuepoint', 8: 'programname', 9: 'devicename'}
MIDO_TEXTS = {'text': 1, 'copyright': 2, 'track_name': 3, 'instrument_name': 4, 'lyrics': 5,
              'marker': 6, 'cue_marker': 7, 'device_name': 9}
SMPTE_RATES = {0: '24', 1: '25', 2: '29.97', 3: '30'}


def hexed(data):
    return bytes(data).hex() + 'h'


def text_event(type_byte, data):
    fields = {'text': hexed(data)}
    kind = TEXT_KINDS.get(type_byte, 'text')
    if kind == 'text':
        fields['type'] = str(type_byte)
    return kind, fields


def convert(msg):
    """mido's message as our kind and fields."""
    t = msg.type
    if t in ('note_on', 'note_off'):
        return t.replace('_', ''), {'channel': msg.channel, 'notenum': msg.note,
                                     'velocity': msg.velocity}
    if t == 'polytouch':
        return 'keypressure', {'channel': msg.channel, 'notenum': msg.note, 'pressure': msg.value}
    if t == 'control_change':
        return 'controlchange', {'channel': msg.channel, 'controller': msg.control,
                                 'value': msg.value}
    if t == 'program_change':
        return 'programchange', {'channel': msg.channel, 'program': msg.program}
    if t == 'aftertouch':
        return 'channelpressure', {'channel': msg.channel, 'pressure': msg.value}
    if t == 'pitchwheel':
        return 'pitchbend', {'channel': msg.channel, 'value': msg.pitch + 8192, 'bend': msg.pitch}
    if t == 'sysex':
        return 'sysex', {'data': hexed(msg.data)}
    if t in MIDO_TEXTS:
        text = msg.name if hasattr(msg, 'name') else msg.text
        return text_event(MIDO_TEXTS[t], text.encode('latin1'))
    if t == 'unknown_meta':
        if 1 <= msg.type_byte <= 15:
            return text_event(msg.type_byte, msg.data)
        return 'meta', {'type': msg.type_byte, 'data': hexed(msg.data)}
    if t == 'sequence_number':
        return 'sequencenumber', {'number': msg.number}
    if t == 'channel_prefix':
        return 'channelprefix', {'channel': msg.channel}
    if t == 'midi_port':
        return 'port', {'port': msg.port}
    if t == 'end_of_track':
        return 'endoftrack', {}
    if t == 'set_tempo':
        return 'tempo', {'tempo': msg.tempo}
    if t == 'time_signature':
        return 'timesignature', {'numerator': msg.numerator, 'denominator': msg.denominator,
                                 'clocksperclick': msg.clocks_per_click,
                                 'notated32nds': msg.notated_32nd_notes_per_beat}
    if t == 'key_signature':
        sharps, minor = _key_signature_encode[msg.key]
        return 'keysignature', {'sharps': sharps, 'minor': 'true' if minor else 'false'}
    if t == 'smpte_offset':
        # mido reads the rate from the hours byte's top two bits; the byte
        # itself is 0rrhhhhh.
        hours_byte = (_smpte_framerate_encode[msg.frame_rate] << 6) | msg.hours
        return 'smpteoffset', {'rate': SMPTE_RATES[(hours_byte >> 5) & 3],
                               'hours': hours_byte & 0x1F, 'minutes': msg.minutes,
                               'seconds': msg.seconds, 'frames': msg.frames,
                               'subframes': msg.sub_frames}
    if t == 'sequencer_specific':
        return 'sequencerspecific', {'data': hexed(msg.data)}
    raise ValueError('unexpected message ' + t)


def mido_lines(path):
    lines = []
    for number, track in enumerate(mido.MidiFile(path).tracks, 1):
        lines.append('track %d' % number)
        tick = 0
        for msg in track:
            tick = (tick + msg.time) % 2**32
            kind, fields = convert(msg)
            lines.append('%d %d %s %s' % (tick, msg.time, kind, ' '.join(
                sorted('%s=%s' % (k, v) for k, v in fields.items()))))
    return lines


def normalised(line):
    """Our line as mido can see it: mido has one sysex kind, drops the bytes
    that frame a message, and gives a sequence number of no bytes as 0."""
    parts = line.split(' ')
    if len(parts) < 3:
        return line
    if parts[2] in ('sysex', 'sysexescape'):
        data = bytes.fromhex(parts[3][len('data='):-1])
        if data[:1] == b'\xf0':
            data = data[1:]
        if data[-1:] == b'\xf7':
            data = data[:-1]
        return ' '.join(parts[:2] + ['sysex', 'data=' + hexed(data)])
    if parts[2] == 'sequencenumber' and len(parts) == 4 and parts[3] == '':
        return ' '.join(parts[:3] + ['number=0'])
    return line


def our_reading(interpreter, native_dir, paths):
    output = subprocess.run([*interpreter.split(), os.path.join(HERE, 'lua', 'dump_events.lua'),
                             native_dir, *paths], check=True, capture_output=True).stdout
    files, problems, current = {}, {}, None
    for line in output.decode('latin1').splitlines():
        if line.startswith('file '):
            current = files.setdefault(line[5:], [])
            found = problems.setdefault(line[5:], [])
        elif line.startswith('problem '):
            found.append(line[8:])
        else:
            current.append(normalised(line.rstrip(' ')))
    return files, problems


def main():
    arguments = sys.argv[1:]
    written = arguments[:1] == ['--written']
    if written:
        arguments = arguments[1:]
    interpreter, native_dir, *sources = arguments
    paths = []
    for source in sources:
        if os.path.isdir(source):
            for root, _, names in os.walk(source):
                paths += [os.path.join(root, n) for n in names
                          if n.lower().endswith(('.mid', '.kar', '.midi'))]
        elif os.path.exists(source):
            paths.append(source)
    paths.sort()
    if written:
        out = tempfile.mkdtemp()
        try:
            for flag, folder in (([], 'plain'), (['--running'], 'running')):
                os.mkdir(os.path.join(out, folder))
                subprocess.run([*interpreter.split(), os.path.join(HERE, 'lua', 'write_files.lua'),
                                native_dir, os.path.join(out, folder), *flag, *paths], check=True)
            paths = sorted(os.path.join(out, folder, name) for folder in ('plain', 'running')
                           for name in os.listdir(os.path.join(out, folder)))
            return compare(interpreter, native_dir, paths)
        finally:
            shutil.rmtree(out)
    return compare(interpreter, native_dir, paths)


def compare(interpreter, native_dir, paths):
    ours, problems = our_reading(interpreter, native_dir, paths)
    passed = failed = refused = damaged = 0
    for path in paths:
        try:
            theirs = mido_lines(path)
        except Exception:  # mido refuses the file: nothing to compare
            refused += 1
            continue
        mine = ours[path]
        if [line.rstrip(' ') for line in theirs] == mine:
            passed += 1
            continue
        if problems[path]:
            damaged += 1
            print('damaged, read differently: %s (%s)' % (path, ' '.join(problems[path])))
            continue
        failed += 1
        for a, b in zip(theirs, mine):
            if a.rstrip(' ') != b:
                print('FAIL %s\n  mido:     %s\n  scorlane: %s' % (path, a, b))
                break
        else:
            print('FAIL %s: %d lines from mido, %d from scorlane' % (path, len(theirs), len(mine)))
    print('mido refused %d files; %d damaged files read differently' % (refused, damaged))
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
