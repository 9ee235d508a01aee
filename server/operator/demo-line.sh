# Sourced by run.sh and operator/run-shared.sh.

# demo_said LOG FROM — prints the line a start with LUMIVANE_SEED=1 logs
# about the demo content (seeded, or not and why), found in LOG past byte
# FROM. The log is written beside the answers, so the line may come a moment
# after the server answers: waited for up to 5 s.
demo_said() {
  local line
  for _ in $(seq 1 50); do
    line=$(tail -c +"$(($2 + 1))" "$1" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | grep -o -m1 'demo content: .*') && { echo "$line"; return 0; }
    sleep 0.1
  done
  echo "demo content: the log $1 does not say whether it was seeded" >&2
}
