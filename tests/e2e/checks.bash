# Checks shared by the end-to-end scripts (sourced, not run as a test): a scratch folder $work
# removed at exit, a failure counter, and a run with an expected exit status whose standard
# output and error land in $work/out and $work/err.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# expect_status STATUS COMMAND...: runs the command, checks its exit status.
expect_status() {
  local want=$1
  shift
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" != "$want" ]; then
    fail "$* exited with $got, expected $want: $(head -c 300 "$work/err")"
  fi
}
