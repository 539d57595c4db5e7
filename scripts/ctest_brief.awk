# Reads what `ctest --output-on-failure` prints and prints it briefly: a
# progress line at every tenth of the tests, each failed test's name and its
# whole output, and nothing of the dot padding or ctest's own summary. Writes
# "PASSED FAILED SKIPPED" to the file named by -v tally=FILE.
#   ctest --output-on-failure ... | awk -v tally=FILE -f scripts/ctest_brief.awk

/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
  in_failure = 0
  split($1, count, "/")
  total = count[2]
  ++done
  line = $0
  sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", line)
  match(line, /(\*\*\*[^0-9]*|Passed) +[0-9.]+ sec$/)
  status = substr(line, RSTART, RLENGTH)
  name = substr(line, 1, RSTART - 1)
  sub(/[ .]+$/, "", name)
  sub(/ +[0-9.]+ sec$/, "", status)
  sub(/^\*\*\*/, "", status)
  if (status == "Passed") {
    ++passed
  } else if (status == "Skipped") {
    ++skipped
  } else {
    ++failed
  }
  step = int((total + 9) / 10)
  if (done % step == 0 || done == total) printf "  %d/%d tests, %d failed\n", done, total, failed
  if (status != "Passed" && status != "Skipped") {
    print "FAILED: " name " (" status "), its output:"
    in_failure = 1
  }
  next
}
/^ *Start +[0-9]+: / { in_failure = 0; next }
/^[0-9]+% tests passed/ { in_failure = 0; summary = 1 }
in_failure && !summary { print }
END {
  printf "%d %d %d\n", passed, failed, skipped > tally
}
