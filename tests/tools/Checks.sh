# The check that the tools' script tests share: a check that fails is named with what it
# expected and what it got, and counted in failures.
failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}
