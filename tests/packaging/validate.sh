#!/usr/bin/env bash
# validate.sh DESKTOP_FILE METAINFO_FILE
# Checks the desktop entry and the AppStream metainfo as the desktops and the
# software centres read them. Warnings fail too: desktop-file-validate reports
# some real faults only as warnings. Exit 77 (skipped) where a validator is missing.
set -uo pipefail
desktop=$1
metainfo=$2

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed (scripts/packages.sh lists its package): skipped"
        exit 77
    fi
done

status=0
if ! report=$(desktop-file-validate "$desktop" 2>&1) || grep -qE '(error|warning):' <<<"$report"; then
    echo "desktop-file-validate $desktop:"
    echo "$report"
    status=1
fi
# Infos and pedantic notes pass; warnings and errors make appstreamcli fail.
if ! report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1); then
    echo "appstreamcli validate $metainfo:"
    echo "$report"
    status=1
fi
exit $status
