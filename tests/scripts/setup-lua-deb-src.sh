#!/usr/bin/env bash
# The deb-src entry that scripts/setup-lua derives from a machine's apt sources, on sample apt folders.
set -euo pipefail
setup_lua="${1:?path of scripts/setup-lua}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# check <name> <expected entry>: the apt folder $work/<name> gives exactly that entry.
check() {
    local got
    got="$("$setup_lua" --print-deb-src "$work/$1" bookworm)"
    if [ "$got" != "$2" ]; then
        printf 'FAILED %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$got"
        failed=1
    fi
}

folder() { mkdir -p "$work/$1/sources.list.d"; }

# A fresh Debian 12 container: deb822 sources with no deb-src; the release's own suite gets
# one, the security archive none.
folder container
cat >"$work/container/sources.list.d/debian.sources" <<'E'
Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
E
check container "Types: deb-src
Suites: bookworm
URIs: http://deb.debian.org/debian
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"

# One-line sources: options, tabs and trailing comments kept apart; a commented cdrom line and
# the security suite give nothing.
folder oneline
cat >"$work/oneline/sources.list" <<'E'
# deb cdrom:[Debian GNU/Linux 12.4.0 _Bookworm_ - Official amd64 NETINST]/ bookworm main
deb http://deb.debian.org/debian/ bookworm main non-free-firmware
deb http://security.debian.org/debian-security bookworm-security main
deb [arch=amd64 signed-by=/k.gpg] http://mirror.example/debian	bookworm	main contrib # a mirror
E
check oneline "deb-src http://deb.debian.org/debian/ bookworm main non-free-firmware
deb-src [arch=amd64 signed-by=/k.gpg] http://mirror.example/debian bookworm main contrib"

# A deb-src entry of the suite exists (apt's lists were only out of date): nothing is added, so
# no source is listed twice. Then the same with deb822 stanzas, and a disabled one that does not count.
folder installed
cat >"$work/installed/sources.list" <<'E'
deb http://deb.debian.org/debian/ bookworm main
deb-src http://deb.debian.org/debian/ bookworm main
E
check installed ""

folder both822
cat >"$work/both822/sources.list.d/debian.sources" <<'E'
Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
E
check both822 ""

folder disabled
cat >"$work/disabled/sources.list.d/debian.sources" <<'E'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Enabled: no
E
check disabled "Types: deb-src
Suites: bookworm
URIs: http://deb.debian.org/debian
Components: main"

# The steps printed for root (a user without sudo) write that same entry, once, and read apt's lists
# again; a folder that needs no entry gets only the reading. Run here with the file redirected into the
# sample folder, which is where the steps for a sample folder write.
check_root_steps() { # <name> <expected entry>
    local steps got
    steps="$("$setup_lua" --root-steps "$work/$1" bookworm)"
    if [ "$(tail -n 1 <<<"$steps")" != "apt-get update" ]; then
        printf 'FAILED root steps of %s do not end in apt-get update:\n%s\n' "$1" "$steps"
        failed=1
    fi
    got="$(cd "$work" && eval "$(grep -v '^apt-get update$' <<<"$steps")" && cat "$work/$1"/sources.list.d/cvengine-deb-src.* 2>/dev/null || true)"
    if [ "$got" != "$2" ]; then
        printf 'FAILED root steps of %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$got"
        failed=1
    fi
}
check_root_steps container "$("$setup_lua" --print-deb-src "$work/container" bookworm)"
check_root_steps oneline "$("$setup_lua" --print-deb-src "$work/oneline" bookworm)"
check_root_steps installed ""
check_root_steps container "$("$setup_lua" --print-deb-src "$work/container" bookworm)"

exit "$failed"
