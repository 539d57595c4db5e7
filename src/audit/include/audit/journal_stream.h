// Whether standard error is the journal: systemd names the stream it hands a
// service in JOURNAL_STREAM, and a program started from a desktop session
// inherits the variable with a terminal of its own in place of that stream.
#pragma once

bool StandardErrorIsJournal();
