#!/usr/bin/python3
"""`vantor --export-calendar` read back as a calendar program reads it (python3-icalendar).

usage: calendar_check.py VANTOR

In a zone with summer time, with two reminders pending as the app keeps them (the later one
first), the event is the next one: its start is the reminder's local time in UTC, its title and
description the reminder's, and its alarm (DISPLAY, at the start) shows the title and the
saying; its DTSTAMP is the moment of the export. Exported twice, it keeps its UID; exported to
standard output, it is the same text but for that moment.
"""
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time

import icalendar

ZONE = 'CET-1CEST,M3.5.0,M10.5.0/3'
SAYING = 'Strength grows one rep at a time, so don\u2019t stop; rest, then push.'


def date_time_value(local):
    """The app's date-time value of a naive local datetime: days since 1899-12-30."""
    return (local - datetime.datetime(1899, 12, 30)).total_seconds() / 86400


def utc_now():
    return datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)


def apart_from_stamp(text, began, ended):
    """The event's text without its DTSTAMP line, which must lie within the export's run."""
    lines = text.split(b'\r\n')
    stamps = [line for line in lines if line.startswith(b'DTSTAMP:')]
    assert len(stamps) == 1, stamps
    stamp = datetime.datetime.strptime(stamps[0].decode(), 'DTSTAMP:%Y%m%dT%H%M%SZ').replace(
        tzinfo=datetime.timezone.utc)
    assert began <= stamp <= ended, (began, stamp, ended)
    return [line for line in lines if line not in stamps]


def main():
    vantor = sys.argv[1]
    os.environ['TZ'] = ZONE
    time.tzset()
    now = datetime.datetime.now().replace(microsecond=0)
    soon = now + datetime.timedelta(days=2)
    later = now + datetime.timedelta(days=4)
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, 'data')
        os.mkdir(data, 0o700)
        with open(os.path.join(data, 'reminders.jsonl'), 'w', encoding='utf-8') as f:
            for n, (when, saying) in enumerate(((later, 'A later one.'), (soon, SAYING))):
                f.write(json.dumps({'id': 'r%016x' % (n + 1),
                                    'fireTime': date_time_value(when), 'title': 'Time to Workout!',
                                    'message': saying, 'data': 'daily_reward'},
                                   ensure_ascii=False) + '\n')
        env = dict(os.environ, HOME=tmp, XDG_DATA_HOME='')
        out = os.path.join(tmp, 'next.ics')
        uids = []
        for _ in range(2):
            began = utc_now()
            subprocess.run([vantor, '--data-dir', data, '--export-calendar', out], env=env,
                           check=True)
            with open(out, 'rb') as f:
                text = f.read()
            ended = utc_now()
            calendar = icalendar.Calendar.from_ical(text)
            events = [c for c in calendar.walk('VEVENT')]
            assert len(events) == 1, events
            event = events[0]
            start = event.decoded('DTSTART')
            expected = soon.astimezone(datetime.timezone.utc)  # the local time, in this zone
            assert start == expected, (start, expected)
            assert start.utcoffset() == datetime.timedelta(0), start
            assert str(event['SUMMARY']) == 'Time to Workout!', event['SUMMARY']
            assert str(event['DESCRIPTION']) == SAYING, event['DESCRIPTION']
            alarms = [c for c in event.walk('VALARM')]
            assert len(alarms) == 1, alarms
            alarm = alarms[0]
            assert str(alarm['ACTION']) == 'DISPLAY', alarm['ACTION']
            assert alarm.decoded('TRIGGER') == datetime.timedelta(0), alarm['TRIGGER']
            shown = str(alarm['DESCRIPTION'])
            assert 'Time to Workout!' in shown and SAYING in shown, shown
            uids.append(str(event['UID']))
        assert uids[0] == uids[1] == 'reminder-r0000000000000002@vantor-chest-workout', uids
        piped_began = utc_now()
        piped = subprocess.run([vantor, '--data-dir', data, '--export-calendar', '-'], env=env,
                               check=True, stdout=subprocess.PIPE).stdout
        piped_ended = utc_now()
        assert apart_from_stamp(piped, piped_began, piped_ended) == apart_from_stamp(
            text, began, ended), 'standard output differs from the file'
    print('calendar event read back: ' + uids[0])


if __name__ == '__main__':
    main()
