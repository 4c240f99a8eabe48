// The history the progress view's checks show, in both builds: a training day every other day
// for the 300 days up to `now` (three pages of the calendar), push-ups growing in waves, and two
// days whose date text places no date. `more` adds that many trainings on today's date.
'use strict';

const dateText = (d) => d.getDate() + '/' + (d.getMonth() + 1) + '/' + d.getFullYear();

// The date-time value of a local date and time: days since 1899-12-30.
const dateTimeOf = (d) => (Date.UTC(d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(),
                                    d.getMinutes(), d.getSeconds()) - Date.UTC(1899, 11, 30)) / 86400000;

function progressSave(now, more = 0) {
  const log = [['None', 40], ['31/2/2024', 35]];
  for (let i = 0; i <= 150; i++) {
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 300 + 2 * i, 8);
    log.push([dateText(d), 20 + (i % 40) * 3]);
  }
  for (let i = 0; i < more; i++) log.push([dateText(now), 50]);
  const total = log.reduce((sum, [, n]) => sum + n, 0);
  const tomorrow = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 8);
  return '[save1]\nFirsttime=0\nProgress=322\nTotal=' + total + '\nDay=' + log.length +
    '\nNextworkout=' + dateTimeOf(tomorrow) + '\n[Date]\n' +
    log.map(([date], k) => k + '="' + date + '"\n').join('') + '[Dailytotal]\n' +
    log.map(([, n], k) => k + '=' + n + '\n').join('');
}

module.exports = { progressSave, dateText };
