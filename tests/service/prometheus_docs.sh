#!/usr/bin/env bash
# The README's Prometheus files as Prometheus reads them: the scrape
# configuration and the alert rule pass promtool, the alert fires when its
# test says, and the README shows each file as it is.
#   prometheus_docs.sh PROMTOOL PYTHON DOCS_DIR RULE_TEST README
set -euo pipefail
promtool=$1 python=$2 docs=$3 rule_test=$4 readme=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Side by side, as the configuration names the rule file.
cp "$docs"/prometheus.yml "$docs"/zeltrik-alerts.yml "$rule_test" "$scratch"/
cd "$scratch"
"$promtool" check config prometheus.yml || fail "promtool check config"
"$promtool" check rules zeltrik-alerts.yml || fail "promtool check rules"
"$promtool" test rules "$(basename "$rule_test")" || fail "promtool test rules"

for file in prometheus.yml zeltrik-alerts.yml; do
  "$python" -c 'import sys; sys.exit(open(sys.argv[1]).read() not in open(sys.argv[2]).read())' "$file" "$readme" ||
    fail "$readme does not show $file as it is"
done
exit "$failed"
