# Sourced through operator/data-dir.sh by every command: how a command runs
# its short helpers (node's checks, the secrets it makes, initdb, npm).
#
# Node sets a signal ignored across exec back to its default as it starts,
# so a HUP to a start's process group (run.sh & and its terminal closed)
# ended whichever node helper ran at that moment, however run.sh ignored it.
# And a helper ended by a signal says nothing: its death was read as its
# answer ("not starting the server: see README.md#settings" for a settings
# check the out-of-memory killer ended, an empty secret for one it made).

# shielded COMMAND... — runs COMMAND in a session of its own, where no
# signal to the caller's process group reaches it; its status as its own
# (128+N when signal N ended it). Waited for by the wait builtin, which a
# TERM or INT to the caller ends at once (a Ctrl-C is not left to wait for
# the helper, nor taken for one it handled); stdin handed on.
shielded() {
  setsid -w "$@" 0<&0 &
  # The shell's own notice of a helper's death ("line 18: 123 Killed
  # setsid -w ...") kept out: ended_by_signal names the step and signal.
  wait $! 2>/dev/null
}

# ENDED_SAYS — what the command says it does when a helper was ended by a
# signal (run.sh: "not starting the server").
ENDED_SAYS="stopping here"

# ended_by_signal STEP STATUS — when STATUS says a signal ended STEP's
# helper, says which and ends the command (status 1); otherwise nothing.
# Called in the command's own shell, not in a $(...) of it.
ended_by_signal() {
  [ "$2" -gt 128 ] && [ "$2" -lt 193 ] || return 0
  local signal
  signal=SIG$(kill -l "$2" 2>/dev/null) || signal="signal $(($2 - 128))"
  echo "$ENDED_SAYS: $1 was ended by $signal, not by anything it found; that step changed nothing, and the command run again goes on$([ "$signal" != SIGKILL ] || echo " (a SIGKILL nobody sent is the out-of-memory killer's: dmesg says)")" >&2
  exit 1
}

# new_secrets N — N random secrets of 16 bytes (base64), on one line: all
# of them whole, or status 1 (said) or 128+N; never one empty or short.
new_secrets() {
  local made
  made=$(shielded node -e "const { randomBytes } = require('crypto'); for (let i = 0; i < Number(process.argv[1]); i++) process.stdout.write(randomBytes(16).toString('base64') + ' ')" "$1") || return
  if ! [[ "$made" =~ ^([A-Za-z0-9+/]{22}==\ ){$1}$ ]]; then
    echo "the $1 secrets made came out otherwise than made (${#made} characters): not used" >&2
    return 1
  fi
  echo "${made% }"
}
