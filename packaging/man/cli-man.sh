#!/bin/sh
# srdo-cli's man page in two parts, from its own --help, so the page keeps the options
# as the program has them: what help2man reads (the description, the global options, the
# notes and the exit status), and a COMMANDS section with each command and its own
# options, then EXIT STATUS (a help2man include file, whose sections follow OPTIONS in
# this order).
#   cli-man.sh --help SRDO-CLI       the help without the commands
#   cli-man.sh --version SRDO-CLI    the version, for help2man
#   cli-man.sh commands SRDO-CLI     the [COMMANDS] and [EXIT STATUS] include
set -eu
mode="$1"
cli="$2"
case "$mode" in
  --version) exec "$cli" --version ;;
  --help)
    # The commands block runs from "Subcommands:" to the first line that starts with a
    # capital letter (the notes after it); the exit status closes the help.
    "$cli" --help | awk '
      /^Exit status:/ { exit }
      /^Subcommands:/ { skip = 1; next }
      skip && /^[A-Z]/ { skip = 0; print "The commands and their own options are under COMMANDS below."; print "" }
      !skip { print }'
    ;;
  commands)
    "$cli" --help | awk '
      function roff(s) {
        gsub(/\\/, "\\e", s)
        gsub(/-/, "\\-", s)
        sub(/^[.\047]/, "\\\\&&", s)
        return s
      }
      /^Subcommands:/ { on = 1; print "[COMMANDS]"; next }
      /^Exit status:/ { on = 2; print "[EXIT STATUS]"; next }
      !on { next }
      on == 2 && /^  [0-9]+  / {
        line = $0
        sub(/^ +/, "", line)
        match(line, /  +/)
        print ".TP"
        print "\\fB" substr(line, 1, RSTART - 1) "\\fR"
        print roff(substr(line, RSTART + RLENGTH))
        next
      }
      on == 2 { line = $0; sub(/^ +/, "", line); print roff(line); next }
      /^[A-Z]/ { on = 0; next }
      /^$/ { next }
      /^[a-z]+$/ { print ".SS " $0; next }
      /^  (Options|Positionals|Subcommands):$/ { sub(/^ +/, ""); print ".PP"; print roff($0); next }
      /^    / {
        line = $0
        sub(/^ +/, "", line)
        n = match(line, /  +/)
        if (n) { item = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH) }
        else { item = line; text = "" }
        print ".TP"
        print "\\fB" roff(item) "\\fR"
        if (text != "") print roff(text)
        next
      }
      /^  / { line = $0; sub(/^ +/, "", line); print roff(line); next }'
    ;;
  *)
    echo "usage: cli-man.sh --help|--version|commands SRDO-CLI" >&2
    exit 2
    ;;
esac
